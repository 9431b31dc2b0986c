#pragma once
#include "git/GitRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <qcoro/qcorotask.h>

// What a guarded run of git takes from the repository's own settings: a run that holds a token and every
// read-only query. The repository's settings (local and worktree scope) are read once; a key of the short list of
// plain data git needs (repository format, file modes, a plainly named remote's address, branch tracking, the
// identity, the application's own keys) is kept, every other key is switched off for the run, and a key that
// can't be switched off (an include, another working tree, a remote named like an address, a rewrite of the run's
// address) refuses the run.
namespace GitService {

using ConfigOverride = std::pair<QString, QString>;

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
// a value that means "off" or git's default. With `address` (a run that talks to it), a rewrite of that address
// refuses the run as well.
SettingsGuard guardSettings(const QByteArray& listing, const QString& address = {});

// The sentence that refuses a run over `key`.
QString refusedSettingSentence(const QString& key);

// `overrides` as the GIT_CONFIG_COUNT / GIT_CONFIG_KEY_n / GIT_CONFIG_VALUE_n variables, which take any key name
// (a "-c" setting is split at its first "=").
Environment configEnvironment(const QList<ConfigOverride>& overrides);

// The listing of `folder` for guardSettings, read again only when a configuration file it comes from changed.
// Throws GitError when git can't read it.
QCoro::Task<QByteArray> repositorySettings(QString folder);

// The environment of a read-only query in `folder`: its guard's overrides, then no hooks, no fsmonitor and no
// transport at all. Throws GitError::invalidInput with the guard's sentence when the run must not go ahead.
QCoro::Task<Environment> readOnlyEnvironment(QString folder);

} // namespace GitService
