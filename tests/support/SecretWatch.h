#pragma once
#include <QByteArray>
#include <QStringList>
#include <QTimer>

// While it lives (and the event loop runs), looks every few milliseconds for `secret` in the temporary files whose
// names match `filePatterns` and in every process's command line.
class SecretWatch {
public:
    SecretWatch(QByteArray secret, QStringList filePatterns);
    SecretWatch(const SecretWatch&) = delete;
    SecretWatch& operator=(const SecretWatch&) = delete;

    // Where the secret was seen: file names and "command line of <pid>".
    QStringList leaks() const { return m_leaks; }
    // How many times a matching file was read.
    int filesSeen() const { return m_filesSeen; }

private:
    void sample();
    QByteArray m_secret;
    QStringList m_patterns;
    QTimer m_timer;
    QStringList m_leaks;
    int m_filesSeen = 0;
};
