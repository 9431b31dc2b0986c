#pragma once
#include "git/GitError.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// Marks a version: an annotated tag named slug(name, 50) with `message`, on `commit` or the current commit.
QCoro::Task<> createVersionTag(QString name, QString message, std::optional<QString> commit, QString folder);

// Removes a tag by its exact stored name.
QCoro::Task<> deleteVersionTag(QString tagName, QString folder);

struct VersionTagRename {
    QString newName;                         // the tag now marking the version
    std::optional<GitError> removalFailure;  // set when the old tag could not be removed: both are kept
};

// Gives a version mark the name slug(newName, 50) without ever leaving the version unmarked: the new tag is made
// first, on the same commit and with the old tag's whole message ("Version: " and the trimmed new name when the
// old tag has none), and only then is the old tag removed. Refused before anything changes when the new name
// cleans to nothing or to a tag that exists. Throws GitError.
QCoro::Task<VersionTagRename> renameVersionTag(QString oldName, QString newName, QString folder);

} // namespace GitService
