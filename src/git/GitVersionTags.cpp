/*
 * Creates, deletes and renames annotated git tags by awaiting git commands one after another. New
 * names are passed through slug, while the names of existing tags are only checked and then used
 * exactly as stored. A rename has to keep its order: look for a clash, read the old tag's message
 * and commit, make the new tag, and only then delete the old one.
 */
#include "git/GitVersionTags.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSlug.h"
#include "git/GitText.h"

namespace GitService {

QCoro::Task<> createVersionTag(QString name, QString message, std::optional<QString> commit, QString folder)
{
    const QString tagName = slug(name, 50);
    if (tagName.isEmpty())
        throw GitError::invalidInput(QStringLiteral("Version name cannot be empty"));
    // The "--" ends git's options, so the tag name after it can't be read as one. The commit, when
    // given, has to come last, since git takes the name first and the object second.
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

namespace {

// rev-parse exits with an error when the ref doesn't resolve, and that CommandFailed is the "no"
// answer. Other kinds are passed on, so a check that didn't finish is not taken for a free name.
// The full refs/tags/ path keeps a branch of the same name from counting.
QCoro::Task<bool> tagExists(QString tagName, QString folder)
{
    try {
        co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("refs/tags/") + tagName},
                        folder);
    } catch (const GitError& error) {
        if (error.kind() != GitError::Kind::CommandFailed)
            throw;
        co_return false;
    }
    co_return true;
}

// The whole message of an annotated tag; nothing for a lightweight one.
QCoro::Task<std::optional<QString>> tagMessage(QString tagName, QString folder)
{
    const QString ref = QStringLiteral("refs/tags/") + tagName;
    const QString output = co_await runGit(
        {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)%00%(objecttype)%00%(contents)%00"), ref},
        folder);
    // The pattern also matches the tags below "<name>/": only the exact name counts.
    for (const QList<QStringView>& fields : nulRecords(output, 3)) {
        // git ends each record with a newline, which lands at the front of the next record's first
        // field; trimming removes it before the comparison.
        if (fields[0].trimmed() != ref)
            continue;
        // For a lightweight tag %(contents) gives the commit's own message, which must not pass
        // for the tag's.
        if (fields[1].trimmed() != QLatin1String("tag"))
            co_return std::nullopt;
        co_return fields[2].toString();
    }
    throw GitError::commandFailed(QStringLiteral("error: tag '%1' not found.").arg(tagName));
}

} // namespace

QCoro::Task<VersionTagRename> renameVersionTag(QString oldName, QString newName, QString folder)
{
    if (!isValidRefName(oldName))
        throw GitError::invalidInput(QStringLiteral("Invalid tag name"));
    const QString tagName = slug(newName, 50);
    if (tagName.isEmpty())
        throw GitError::invalidInput(QStringLiteral("Version name cannot be empty"));
    // This also refuses a new name that cleans to the old one, so the delete at the end can't hit
    // the tag just made.
    if (co_await tagExists(tagName, folder))
        throw GitError::invalidInput(QStringLiteral("A version with that name already exists."));

    const std::optional<QString> oldMessage = co_await tagMessage(oldName, folder);
    // ^{commit} follows an annotated tag to its commit; without it the new tag would point at the
    // old tag object.
    const QString commit = (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                             QStringLiteral("refs/tags/") + oldName + QStringLiteral("^{commit}")},
                                            folder))
                               .trimmed();
    const QString message = oldMessage.value_or(QStringLiteral("Version: ") + newName.trimmed());
    // Verbatim keeps the copied message whole: git's default cleanup would drop lines that start
    // with "#".
    co_await runGitRetrying({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("--cleanup=verbatim"),
                             QStringLiteral("-m"), message, QStringLiteral("--"), tagName, commit},
                            folder);

    VersionTagRename result{tagName, std::nullopt};
    // The new tag exists by now, so a failed delete is handed back in the result instead of thrown
    // as if the rename had not happened.
    try {
        co_await deleteVersionTag(oldName, folder);
    } catch (const GitError& error) {
        result.removalFailure = error;
    }
    co_return result;
}

} // namespace GitService
