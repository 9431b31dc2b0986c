/*
 * Points the whole test process at a temporary folder, so that the git commands it starts use
 * settings kept there. The constructor changes the environment before it runs git, because `config
 * --global` writes to wherever HOME leads at that moment. All commands go through git(), which
 * aborts the program on failure, so callers get plain output and have no error to check.
 */
#pragma once
// A private HOME with a git identity, and a small repository made with plain git, for the git tests.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class GitTestHome {
public:
    GitTestHome()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
        // Without this, the machine's system-wide git settings would still apply, whatever HOME
        // says.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        git(m_home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.name"),
                            QStringLiteral("Test User")});
        git(m_home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.email"),
                            QStringLiteral("test@example.com")});
        git(m_home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("init.defaultBranch"),
                            QStringLiteral("main")});
    }

    QString path() const { return m_home.path(); }

    // A new repository with one commit of one file.
    QString makeRepository(const QString& name)
    {
        const QString folder = m_home.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        git(folder, {QStringLiteral("init"), QStringLiteral("-q")});
        QFile file(folder + QStringLiteral("/readme.txt"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        file.write("hello\n");
        // Closing writes out the buffered bytes; a `git add` before that could stage an empty
        // file.
        file.close();
        git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
        git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First")});
        return folder;
    }

    static QString git(const QString& folder, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral("/usr/bin/git"), arguments);
        // A command that runs for more than thirty seconds ends the test program just as a
        // non-zero exit does.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    // Removes the folder and its repositories on destruction, so this object has to outlive their
    // use.
    QTemporaryDir m_home;
};
