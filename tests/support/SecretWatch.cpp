/*
 * Samples the temporary folder and /proc on a 2 ms timer and notes where the secret turns up. Each
 * sample first reads the matching temporary files, then goes through the numbered /proc entries
 * and checks their command line and environment. A command line counts whoever owns the process;
 * an environment counts only after a walk up the parents has tied the process to this one. The
 * same place is noted again in each sample that finds it.
 */
#include "support/SecretWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QByteArray readProcFile(const QString& pid, const char* name)
{
    QFile file(QStringLiteral("/proc/") + pid + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString commandName(const QString& pid)
{
    return QString::fromUtf8(readProcFile(pid, "comm")).trimmed();
}

// The parent's id from /proc/<pid>/stat ("pid (name) state ppid ..."; the name may hold spaces and brackets).
QString parentOf(const QString& pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    // The last bracket ends the name whatever the name holds: "12 (a) b) S 7 ..." leaves "S 7
    // ...", so field 1 is the parent, 7.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() >= 2 ? QString::fromLatin1(fields[1]) : QString();
}

} // namespace

SecretWatch::SecretWatch(QByteArray secret, QStringList filePatterns, QStringList mayHoldInEnvironment)
    : m_secret(std::move(secret)), m_patterns(std::move(filePatterns)), m_allowed(std::move(mayHoldInEnvironment))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    m_timer.start(2);
}

SecretWatch::Holder SecretWatch::holderKind(QString pid) const
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The nearest match on the way up decides: an allowed process below this one clears its
    // children too. The walk ends at 0, at a process that has gone (empty id) or after 64 steps.
    for (int depth = 0; depth < 64 && !pid.isEmpty() && pid != QLatin1String("0"); ++depth) {
        if (pid == self)
            return Holder::Leak;
        if (m_allowed.contains(commandName(pid)))
            return Holder::Allowed;
        pid = parentOf(pid);
    }
    return Holder::Unrelated;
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
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        if (readProcFile(pid, "cmdline").contains(m_secret))
            m_leaks << QStringLiteral("command line of ") + pid;
        if (readProcFile(pid, "environ").contains(m_secret) && holderKind(pid) == Holder::Leak)
            m_leaks << QStringLiteral("environment of %1 (%2)").arg(pid, commandName(pid));
    }
    ++m_samples;
}
