#include "git/GitTeammates.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRemote.h"

namespace GitService {

QCoro::Task<void> fetchTeammates(QString folder, QString remoteURL, QString token)
{
    if (!isSafeRemoteURL(remoteURL))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    const QString address = addressForGit(remoteURL);
    co_await runGitAuthenticated({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("--"), address,
                                  QString::fromLatin1(teammatesRefspec)},
                                 folder, token, address, 60.0);
}

QList<TeammateRow> parseTeammateRows(const QString& output)
{
    const QChar unit(0x1F);
    auto clean = [](QString field) {
        qsizetype start = 0;
        qsizetype end = field.size();
        while (start < end && (field[start] == QLatin1Char(' ') || field[start] == QLatin1Char('\t')))
            ++start;
        while (end > start && (field[end - 1] == QLatin1Char(' ') || field[end - 1] == QLatin1Char('\t')))
            --end;
        return field.mid(start, end - start);
    };
    QList<TeammateRow> rows;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(unit);
        if (fields.size() < 2)
            continue;
        TeammateRow row;
        row.branchName = clean(fields[0]);
        row.tipHash = clean(fields[1]);
        if (fields.size() >= 3)
            row.authorName = clean(fields[2]);
        if (fields.size() >= 4)
            row.date = clean(fields[3]);
        rows << row;
    }
    return rows;
}

QCoro::Task<QList<TeammateRow>> teammateCopies(QString folder)
{
    const QChar unit(0x1F);
    const QString format = QStringLiteral("--format=%(refname:short)") + unit + QStringLiteral("%(objectname:short)")
        + unit + QStringLiteral("%(authorname)") + unit + QStringLiteral("%(committerdate:iso-strict)");
    QString output;
    try {
        output = co_await runGit({QStringLiteral("for-each-ref"), format, QStringLiteral("refs/remotes/origin/")},
                                 folder);
    } catch (const GitError&) {
        co_return QList<TeammateRow>{};
    }
    co_return parseTeammateRows(output);
}

namespace {
QCoro::Task<bool> refExists(QString ref, QString folder)
{
    try {
        co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("--end-of-options"), ref},
                        folder);
    } catch (const GitError&) {
        co_return false;
    }
    co_return true;
}
} // namespace

QCoro::Task<void> switchToTeammateCopy(QString name, QString folder)
{
    if (!isValidRefName(name))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    if (co_await refExists(QStringLiteral("refs/heads/") + name, folder)) {
        co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--"), name}, folder);
        co_return;
    }
    const QString remote = QStringLiteral("origin/") + name;
    if (!co_await refExists(QStringLiteral("refs/remotes/") + remote, folder))
        throw GitError::invalidInput(QString::fromUtf8(teammateCopyMissing));
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--track"), QStringLiteral("-c"), name,
                             QStringLiteral("--"), remote},
                            folder);
}

} // namespace GitService
