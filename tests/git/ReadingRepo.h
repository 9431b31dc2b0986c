#pragma once
// A throwaway git repository for the query tests, driven by the git command line.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace ReadingTest {

// Keeps git away from the user's own configuration and gives it an identity.
inline void isolateGit(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_AUTHOR_NAME", "Ada Tester");
    qputenv("GIT_AUTHOR_EMAIL", "ada@example.test");
    qputenv("GIT_COMMITTER_NAME", "Ada Tester");
    qputenv("GIT_COMMITTER_EMAIL", "ada@example.test");
}

class Repo {
public:
    Repo()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("project"));
        QDir().mkpath(m_path);
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    }

    const QString& path() const { return m_path; }

    QString git(const QStringList& arguments, const QByteArray& date = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(m_path);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!date.isEmpty()) {
            environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), QString::fromUtf8(date));
            environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), QString::fromUtf8(date));
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("git"), arguments);
        process.waitForFinished(60000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error(("git " + arguments.join(u' ') + " failed: "
                                      + QString::fromUtf8(process.readAllStandardError()))
                                         .toStdString());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = QDir(m_path).filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + relative.toStdString());
    }

    // Stages everything and commits; returns the abbreviated hash.
    QString commitAll(const QString& message, const QByteArray& date = {}) const
    {
        git({QStringLiteral("add"), QStringLiteral("-A")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
             message},
            date);
        return head();
    }

    QString head(const QString& revision = QStringLiteral("HEAD")) const
    {
        return git({QStringLiteral("rev-parse"), QStringLiteral("--short"), revision}).trimmed();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace ReadingTest
