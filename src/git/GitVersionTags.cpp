#include "git/GitVersionTags.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSlug.h"

namespace GitService {

QCoro::Task<> createVersionTag(QString name, QString message, std::optional<QString> commit, QString folder)
{
    const QString tagName = slug(name, 50);
    if (tagName.isEmpty())
        throw GitError::invalidInput(QStringLiteral("Version name cannot be empty"));
    QStringList arguments{QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), message,
                          QStringLiteral("--"), tagName};
    if (commit) {
        if (!isValidCommitHash(*commit))
            throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
        arguments << *commit;
    }
    co_await runGitRetrying(arguments, folder);
}

QCoro::Task<> deleteVersionTag(QString tagName, QString folder)
{
    if (!isValidRefName(tagName))
        throw GitError::invalidInput(QStringLiteral("Invalid tag name"));
    co_await runGit({QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("--"), tagName}, folder);
}

} // namespace GitService
