#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// The commit where `branch` left the main branch, shortened to 7 characters.
QCoro::Task<QString> forkPoint(QString branch, QString folder);

// The changes from one commit to another; each is a commit hash or "HEAD", the earlier first.
QCoro::Task<QList<DiffLine>> diff(QString from, QString to, QString folder);

// git's unified diff of what `compared` changed since it left `base`, unparsed.
QCoro::Task<QString> diffBetween(QString base, QString compared, QString folder);

// The commit messages and file statistic of what `compared` holds beyond `base`; possibly empty. The statistic
// leaves out `withheldPaths`. Fails only on a rejected name.
QCoro::Task<QString> changeSummary(QString base, QString compared, QString folder, QStringList withheldPaths = {});

// The idea started by the commit `startCommit` as it was kept: the second parent of the oldest merge on the main
// branch that brought `startCommit` in through that parent. Nothing when no keep holds it. Never fails.
QCoro::Task<std::optional<QString>> keptIdeaTip(QString startCommit, QString folder);

// The first of origin's copy and the local branch (then the same lower-cased) that exists; never fails.
QCoro::Task<std::optional<QString>> branchExists(QString name, QString folder);

} // namespace GitService
