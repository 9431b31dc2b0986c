#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace GitService {

struct BranchTip {
    QString name;
    QString tipHash;
    bool operator==(const BranchTip&) const = default;
};

// `arguments` as a read-only query (readOnlyMarker): no optional index lock. Like every run, it uses only the
// plain-data settings of the repository: no program, filter, hook or address it names.
QStringList readOnlyQueryArguments(const QStringList& arguments);

// The option of a status or diff of the working files that leaves submodules' working files unread: git would
// run a status inside each submodule, with the submodule's own filters (a setting of the submodule, or of
// ".gitmodules", cannot turn it back on). A submodule whose recorded commit moved still shows.
inline constexpr const char* submodulesLeftUnread = "--ignore-submodules=dirty";

// Refreshes the stat data git keeps of the working files, so that later reads need not look at unchanged files
// again; a read-only query, submodules left alone. Throws GitError
// (also when files changed: git then exits with 1, having saved the stat data of the others).
QCoro::Task<> refreshIndex(QString folder);

// Uncommitted changes of the working tree, as `git status --porcelain -z` lists them; every untracked file on
// its own line, also inside a new folder.
QCoro::Task<RepoStatus> status(QString folder);

// Parses porcelain v1 status text. NUL-separated output (-z) gives raw paths; line output is read as git's
// quoted form. The application's own metadata file and folder are left out, and each path is listed once.
RepoStatus parsePorcelainStatus(const QString& text);

// The checked-out branch; empty when none is checked out.
QCoro::Task<QString> currentBranch(QString folder);

// status() and currentBranch() from one run: the branch from the line `--branch` puts before the files.
struct StatusAndBranch {
    RepoStatus status;
    QString branch;
};
QCoro::Task<StatusAndBranch> statusAndBranch(QString folder);
// Parses that output: "## main...origin/main [ahead 1]", "## No commits yet on main" (unborn: its name), "## HEAD (no
// branch)" (none), then the files as parsePorcelainStatus reads them.
StatusAndBranch parseStatusAndBranch(const QString& text);

// Local branches with their abbreviated tips, in git's order.
QCoro::Task<QList<BranchTip>> branches(QString folder);
QList<BranchTip> parseBranchList(const QString& text);

// Version tags, newest first. A failing listing gives an empty list; a time-out is passed on.
QCoro::Task<QList<VersionTag>> versionTags(QString folder);
QList<VersionTag> parseVersionTags(const QString& text);

// A tag's name and the full hash of what it leads to (an annotated tag followed to its commit).
struct TagTarget {
    QString name;
    QString target;
    bool operator==(const TagTarget&) const = default;
};
// Every tag's target, from git's list of references, which names the commit behind an annotated tag without
// reading the tag wherever the references' file already did; none when there is no tag.
QCoro::Task<QList<TagTarget>> tagTargets(QString folder);
QList<TagTarget> parseTagTargets(const QString& text);
// The version tags, as versionTags lists them, that lead to one of `commits` (full hashes), read by name: a few
// objects read instead of every tag's.
QCoro::Task<QList<VersionTag>> versionTagsOn(QString folder, QList<TagTarget> targets, QSet<QString> commits);

// Strict internet date-time ("2024-03-04T15:05:00+01:00" or with "Z"); no value when the text is not one.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

} // namespace GitService
