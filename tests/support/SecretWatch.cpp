#include "support/SecretWatch.h"

#include <QDir>
#include <QFile>

SecretWatch::SecretWatch(QByteArray secret, QStringList filePatterns)
    : m_secret(std::move(secret)), m_patterns(std::move(filePatterns))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    m_timer.start(2);
}

void SecretWatch::sample()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList(m_patterns, QDir::Files | QDir::System)) {
        QFile file(temp.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            ++m_filesSeen;
            if (file.readAll().contains(m_secret))
                m_leaks << name;
        }
    }
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(m_secret))
            m_leaks << QStringLiteral("command line of ") + pid;
    }
}
