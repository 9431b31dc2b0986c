#pragma once
#include "git/GitRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <qcoro/qcorotask.h>

// What every run of git takes from the repository's own settings (the runner's guard, GitRunner.h). The
// repository's settings (local and worktree scope) are read once; a key of the short list of
// plain data git needs (repository format, file modes, a plainly named remote's address, branch tracking, the
// identity, the application's own keys) is kept, every other key is switched off for the run, and a key that
// can't be switched off (an include, another working tree, a remote named like an address, objects fetched on
// demand, a rewrite of the run's address or of a remote's) refuses the run.
namespace GitService {

struct SettingsGuard {
    QList<ConfigOverride> overrides; // key and value, as git reads them from GIT_CONFIG_KEY_n / GIT_CONFIG_VALUE_n
    QString refusal;                 // the sentence that stops the run; empty when it may go ahead
    bool operator==(const SettingsGuard&) const = default;
};

// True for a repository-level key that may keep its value (`key` as git lists it: section and variable in
// lower case).
bool isPlainDataKey(const QString& key);

// The guard for `listing` (`git config --list --show-scope --no-includes -z`: scope, then key and value, each
// ended by NUL). A switched-off key gets the person's own value (global or system scope) when there is one, else
// a value that means "off" or git's default. A rewrite of `address` (a run that talks to it) or of a repository
// remote's address refuses the run, whatever its value.
SettingsGuard guardSettings(const QByteArray& listing, const QString& address = {});

// The person's own value of `key` (lower case) in `listing`: the last of global or system scope; empty when none.
QString personsOwnValue(const QByteArray& listing, const QString& key);

// The sentence that refuses a run over `key`.
QString refusedSettingSentence(const QString& key);
// The sentence that refuses a run whose settings to switch off are too many to give git; `key` is the first of
// them in sorted order.
QString tooManySettingsSentence(const QString& key);

// `overrides` as the GIT_CONFIG_COUNT / GIT_CONFIG_KEY_n / GIT_CONFIG_VALUE_n variables, which take any key name
// (a "-c" setting is split at its first "=").
Environment configEnvironment(const QList<ConfigOverride>& overrides);

// The listing of `folder` for guardSettings, read again only when a configuration file it comes from changed
// (GitSettingsCache.h). Throws GitError when git can't read it. The runner's own read: it starts no other run.
QCoro::Task<QByteArray> repositorySettings(QString folder);

// Starts that read for runs about to come in `folder`: they take its listing (or wait for it) instead of reading
// their own. Nothing else runs; a read that fails leaves them to read for themselves.
void readSettingsAhead(QString folder);

} // namespace GitService
