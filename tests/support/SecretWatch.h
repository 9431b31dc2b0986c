#pragma once
#include <QByteArray>
#include <QStringList>
#include <QTimer>

// While it lives (and the event loop runs), looks every few milliseconds for `secret` in the temporary files whose
// names match `filePatterns`, in every process's command line, and in the environment of this process and of every
// process it started (test environments running beside it are not its concern). Only a process named in
// `mayHoldInEnvironment` (its command name, like "git" or "expect") and what that started may hold the secret in
// its environment.
class SecretWatch {
public:
    SecretWatch(QByteArray secret, QStringList filePatterns, QStringList mayHoldInEnvironment = {});
    SecretWatch(const SecretWatch&) = delete;
    SecretWatch& operator=(const SecretWatch&) = delete;

    // Where the secret was seen: file names, "command line of <pid>" and "environment of <pid> (<name>)".
    QStringList leaks() const { return m_leaks; }
    // How many times a matching file was read.
    int filesSeen() const { return m_filesSeen; }
    // How many times everything was looked at.
    int samples() const { return m_samples; }

private:
    void sample();
    enum class Holder { Leak, Allowed, Unrelated };
    Holder holderKind(QString pid) const;
    QByteArray m_secret;
    QStringList m_patterns;
    QStringList m_allowed;
    QTimer m_timer;
    QStringList m_leaks;
    int m_filesSeen = 0;
    int m_samples = 0;
};
