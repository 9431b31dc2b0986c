#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

namespace GitService {

using Environment = QMap<QString, QString>;

using ConfigOverride = std::pair<QString, QString>;

// Every run of git starts in this file, and every run carries the same guard, whatever it is for: of its
// repository's own settings only plain data stays (guardSettings in GitRepoSettings.h; a setting that can't be
// switched off refuses the run with GitError::invalidInput), the person's own settings keep working (their own
// filters, hooks folder and file-system monitor), no hook or file-system monitor of the folder runs, and there is
// no automatic maintenance, no submodule run and no transport at all, except in a run that talks to the server
// (runGitWithServer).

// The first argument of a read-only query: git then takes no optional lock.
inline constexpr const char* readOnlyMarker = "--no-optional-locks";

// Runs git with `arguments` (without the leading "git") in `folder`. Returns git's standard output untrimmed,
// or throws GitError::commandFailed / GitError::timeout / GitError::killed. Resumes on the GUI thread. `environment` is merged
// over the application's environment; git always also gets LC_ALL=C.UTF-8, standard input on /dev/null and
// log.showSignature=false (no signature program runs). A run that makes a commit or a tag first gets the name
// and address git lacks (commitIdentityOptions(), GitIdentity.h); so do the other runners below.
QCoro::Task<QString> runGit(QStringList arguments, QString folder, double timeoutSeconds = 30.0,
                            std::optional<Environment> environment = std::nullopt);

// runGit's standard output as git wrote it: bytes, for output that holds file names.
QCoro::Task<QByteArray> runGitBytes(QStringList arguments, QString folder, double timeoutSeconds = 30.0,
                                    std::optional<Environment> environment = std::nullopt);
// runGitBytes with `input` on git's standard input, and the exit statuses in `successStatuses` counting as
// success (some commands answer "none" with 1).
QCoro::Task<QByteArray> runGitWithInput(QStringList arguments, QString folder, QByteArray input,
                                        QList<int> successStatuses = {0}, double timeoutSeconds = 30.0);
// Like runGit, but git's standard output goes to `consume` on a reader thread while git still writes, chunk by
// chunk and in order; the last call returns before the task resumes. A failure's text is git's standard error.
QCoro::Task<> runGitStreamed(QStringList arguments, QString folder, std::function<void(QByteArrayView)> consume,
                             double timeoutSeconds = 30.0);

// What a run that talks to the server brings to the door.
struct ServerRun {
    QString address;                       // the one address git is given; a rewrite of it refuses the run
    QList<ConfigOverride> settings;        // given after the guard's
    std::function<void(qint64)> started;   // told git's process id once it runs (on a background thread)
};

// runGit for a fetch, push, ls-remote or clone: the one kind of run with a transport, https and ssh only.
QCoro::Task<QString> runGitWithServer(QStringList arguments, QString folder, double timeoutSeconds,
                                      Environment environment, ServerRun server);

// Runs of git started and not yet handed back to their callers.
int runsInFlight();

// The git executable: the system's git.
QString gitExecutablePath();

// Folders whose launches are serialised on one worker (external and network volumes).
bool isSlowVolumePath(const QString& folder);

} // namespace GitService
