#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// Where the folder stands before a step moves it between versions, and the way back there when the step fails.
namespace GitService {

// One path the step may write, as it was before the step.
struct PathBefore {
    QString blob;            // the bytes as a blob in the repository; empty when no file was there
    bool executable = false; // the file's executable bit
    bool other = false;      // a folder or a link: never touched
    QString missingFrom;     // with no file there: the highest of its folders that didn't exist either
    QString indexEntry;      // its entry in the index ("<mode> <blob>"), empty when it had none
    bool operator==(const PathBefore&) const = default;
};

struct FolderPlace {
    QString branch;   // checked out; empty while HEAD is detached
    QString head;     // HEAD's commit; empty in a repository without one
    QStringList targets; // the commits the step moves to
    // Every path where a target differs from HEAD, and every path with unsaved changes to a tracked file.
    QMap<QString, PathBefore> paths;
    bool workAside = false; // the tracked files were as HEAD has them (the work was put aside first)
    bool operator==(const FolderPlace&) const = default;
};

// Records the folder before a step moves it to `targets` (revisions; one that names no commit is left out).
// The bytes of every recorded file are stored in the repository, so the way back needs nothing else. Set
// `workAside` when the flow put the unsaved work aside just before. Throws GitError.
QCoro::Task<FolderPlace> recordPlace(QStringList targets, QString folder, bool workAside = false);

// After the step failed: HEAD back on the recorded branch (or commit), and each recorded path as it was in the
// index and in the folder: its recorded bytes, or no file. A file is put back when git made it what it is (its
// bytes are HEAD's or a target's, or the start of those or of the recorded bytes: a write git didn't finish) or
// when it is gone; a file the step created goes, with the folders made for it. Only a file that holds other
// bytes altogether was edited by the person meanwhile and stays. With the work aside, the tracked files return
// to HEAD as a whole. True when the folder is as recorded. Never fails.
QCoro::Task<bool> returnToPlace(FolderPlace place, QString folder);

// path -> blob of `revision` for each of `paths` (a path the revision doesn't hold as a file is left out); an
// empty revision reads the index.
QCoro::Task<QMap<QString, QString>> blobsAt(QString revision, QStringList paths, QString folder);

// Readers of git's answers, by position in `paths`: `hash-object` (one hash a line), `ls-files --stage -z`
// (path -> "<mode> <blob>" of the stage-0 entries of `paths`) and `cat-file --batch-check` ("<object> <type>",
// blobs only).
QMap<QString, QString> parseHashes(const QStringList& paths, const QByteArray& output);
QMap<QString, QString> parseIndex(const QStringList& paths, const QByteArray& listing);
QMap<QString, QString> parseBatch(const QStringList& paths, const QByteArray& output);

} // namespace GitService
