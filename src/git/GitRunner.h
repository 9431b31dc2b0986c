#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

using Environment = QMap<QString, QString>;

// The first argument of a read-only query (git then takes no optional lock). The runner gives such a run only
// the plain-data settings of its repository and no hooks, fsmonitor or transport (readOnlyEnvironment in
// GitRepoSettings.h), or refuses it with GitError::invalidInput.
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

// runGit with `started` told git's process id once it runs (on a background thread).
QCoro::Task<QString> runGitReportingStart(QStringList arguments, QString folder, double timeoutSeconds,
                                          Environment environment, std::function<void(qint64)> started);

// Runs of git started and not yet handed back to their callers.
int runsInFlight();

// The git executable: the system's git.
QString gitExecutablePath();

// Folders whose launches are serialised on one worker (external and network volumes).
bool isSlowVolumePath(const QString& folder);

} // namespace GitService
