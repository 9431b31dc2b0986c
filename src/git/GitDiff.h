#pragma once
#include "git/GitRecords.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

// Classifies each line of a unified diff.
QList<DiffLine> parseDiff(const QString& text);

// Unstaged then staged changes of the working folder.
QCoro::Task<QList<DiffLine>> workingDiff(QString folder);

// What one snapshot changed; the first snapshot shows its whole content.
QCoro::Task<QList<DiffLine>> commitDiff(QString hash, QString folder);

// git's own text of one snapshot's changes.
QCoro::Task<QString> showCommit(QString hash, QString folder);

// The text an AI description is written from: unstaged and staged diffs, then up to 20 untracked files as
// new-file diffs of at most 200 lines (no more of a file is read). A file that looks private (flagged key file or a guardrail pattern such
// as *.pem or .env*) is never included; it shows as one "new file (contents not sent)" entry instead. So is every
// file with a key file's extension, every path in `withheldPaths` and every file inside one of them that ends
// with "/".
QCoro::Task<QString> changesForDescription(QString folder, QSet<QString> withheldPaths = {});

// True when the file name matches one of the guardrail patterns for private files (or is ".env").
bool isGuardrailProtected(const QString& path);

// The lines of the changes the diff view shows at most; of the new files no more is read.
inline constexpr qsizetype newFileLineLimit = 5000;

// The first lines of a diff and how many lines it has in all.
struct ChangedLines {
    QList<DiffLine> lines;
    qsizetype total = 0;
};

// workingDiff followed by every file git does not track yet, written as a new-file diff of its text: its first
// `newFileLineLimit` lines, and the count of all (the rest of git's output is counted, not kept). New files are
// read only as far as the first `newFileLineLimit` lines of the whole reach (and at most 8 MiB of each): a file that
// goes on ends with a note line, a binary file (not UTF-8, or a NUL byte near its start) shows as one line.
QCoro::Task<ChangedLines> workingChanges(QString folder);

// A patch with the changes of every file the private-file rules flag (a guardrail name, or a key file's
// extension with a private-key marker in its lines) cut to its header and a note that the contents were not sent.
QString withholdPrivateFiles(const QString& patch);

// The paths (new names) of the files whose changes withholdPrivateFiles would cut, in patch order.
QStringList privateFilesInPatch(const QString& patch);

// showCommit's text with the private files withheld: what may go to an AI provider.
QCoro::Task<QString> commitChangesForAI(QString hash, QString folder);

} // namespace GitService
