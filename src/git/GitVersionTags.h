#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// Marks a version: an annotated tag named slug(name, 50) with `message`, on `commit` or the current commit.
QCoro::Task<> createVersionTag(QString name, QString message, std::optional<QString> commit, QString folder);

// Removes a tag by its exact stored name.
QCoro::Task<> deleteVersionTag(QString tagName, QString folder);

} // namespace GitService
