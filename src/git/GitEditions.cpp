/*
 * Lists, creates and switches the branches shown as Editions. Nothing is kept in memory between
 * calls: names, tips and dates come from git's branch listing, display names and statuses from the
 * repository's `branch.<name>` configuration, and listEditions joins the three by branch name.
 * Starting an Edition makes the branch first and writes its two configuration entries after.
 * Switching checks the folder, records where it stands, runs git, and uses that record to go back
 * if git fails.
 */
#include "git/GitEditions.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitRunner.h"
#include "git/GitSlug.h"
#include "git/GitStatus.h"
#include "git/GitText.h"

#include <algorithm>
#include <exception>

namespace GitService {

// A namespace-level const is private to its source file by default; the extern declaration in
// GitEditions.h is what lets other files link to this one.
const QString partlySwitchedSentence = QString::fromUtf16(
    u"The switch stopped partway, and some files couldn’t be put back as they were. Your unsaved changes are still "
    u"in your folder.");

namespace {

const QString invalidBranchName = QStringLiteral("Invalid branch name");

// git's config listing with -z: "key\nvalue" entries ended by a NUL, for keys "branch.<name><suffix>".
QList<std::pair<QString, QString>> configEntries(const QString& output, const QString& suffix,
                                                 Qt::CaseSensitivity suffixCase)
{
    // The branch name is what remains after cutting a fixed length off both ends, so dots inside
    // it survive. "branch.release/a.description" has 28 characters; without the 7 of the prefix
    // and the 12 of the suffix, mid(7, 9) gives "release/a".
    QList<std::pair<QString, QString>> entries;
    const QString prefix = QStringLiteral("branch.");
    for (const QList<QStringView>& fields : nulRecords(output, 1)) {
        const qsizetype lineBreak = fields[0].indexOf(u'\n');
        // A key set without any value is listed with no line break, so there is nothing to read
        // from it. Only the first break separates key and value; later ones belong to the value.
        if (lineBreak < 0)
            continue;
        const QStringView key = fields[0].left(lineBreak);
        const QString value = fields[0].mid(lineBreak + 1).trimmed().toString();
        if (!key.startsWith(prefix) || !key.endsWith(suffix, suffixCase) || value.isEmpty())
            continue;
        // Prefix and suffix can share a dot. "branch.description" passes both tests above with 18
        // characters, one fewer than 7 + 12, and the length below would be -1, which mid reads as
        // "up to the end".
        if (key.size() <= prefix.size() + suffix.size())
            continue;
        entries.append({key.mid(prefix.size(), key.size() - prefix.size() - suffix.size()).toString(), value});
    }
    return entries;
}

// git config exits with an error when no key matches, so a repository without such entries must
// not count as a failure. Only GitError is turned into empty text; other exceptions pass through.
QCoro::Task<QString> configOutputOrEmpty(QString pattern, QString folder)
{
    try {
        co_return co_await runGit({QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--get-regexp"), pattern},
                                  folder);
    } catch (const GitError&) {
        co_return QString();
    }
}

// The order of allEditionStatuses() is the order of the list on screen. A status missing there
// would rank -1 and sort before the others.
int statusRank(EditionStatus status)
{
    return static_cast<int>(allEditionStatuses().indexOf(status));
}

} // namespace

QCoro::Task<QList<Edition>> listEditions(QString folder)
{
    // Every field ends with a NUL; full ref names, so a tag of the same name cannot change a branch's name. The
    // listing marks the checked-out branch itself ("*"), so it needs no second read of HEAD.
    const QString format =
        QStringLiteral("--format=%(refname)%00%(objectname:short)%00%(committerdate:iso-strict)%00%(HEAD)%00");
    // The three queries run side by side.
    auto branchesTask = runGit({QStringLiteral("branch"), format}, folder);
    auto descriptionsTask = editionDescriptions(folder);
    auto statusesTask = editionStatuses(folder);

    QString branchList;
    // C++ allows no co_await inside a catch block, so the failure is stored here and rethrown once
    // the other two tasks have been awaited.
    std::exception_ptr failure;
    try {
        branchList = co_await branchesTask;
    } catch (...) {
        failure = std::current_exception();
    }
    // Neither of these fails; a failure above waits for them before it is passed on.
    const QMap<QString, QString> descriptions = co_await descriptionsTask;
    const QMap<QString, EditionStatus> statuses = co_await statusesTask;
    if (failure)
        std::rethrow_exception(failure);

    QList<Edition> editions;
    const QString releasePrefix = QStringLiteral("release/");
    for (const QList<QStringView>& fields : nulRecords(branchList, 4)) {
        const std::optional<QString> branch = refNameBelow(trimSpacesAndTabs(fields[0]), u"refs/heads/");
        if (!branch)
            continue;
        const QString& name = *branch;
        const QString tip = trimSpacesAndTabs(fields[1]).toString();
        const QString dateText = trimSpacesAndTabs(fields[2]).toString();
        // Other branches are left out: "idea/x" is dropped, "release/a" stays.
        if (name != QLatin1String("main") && name != QLatin1String("master") && !name.startsWith(releasePrefix))
            continue;

        Edition edition;
        edition.id = name;
        edition.branchName = name;
        // The typed name wins. Without one, "release/summer" shows as "summer", and the main
        // branch shows under its own name.
        if (descriptions.contains(name))
            edition.displayName = descriptions.value(name);
        else if (name.startsWith(releasePrefix))
            edition.displayName = name.mid(releasePrefix.size());
        else
            edition.displayName = name;
        // A branch with no status, or one parseEditionStatuses didn't recognise, counts as in
        // progress.
        edition.status = statuses.value(name, EditionStatus::InProgress);
        edition.isCurrent = trimSpacesAndTabs(fields[3]) == u"*";
        if (!tip.isEmpty())
            edition.tipHash = tip;
        // This is the commit date of the branch's tip, so a new commit moves an Edition up among
        // those of the same status.
        edition.createdDate = readIsoDateTime(dateText);
        editions.append(edition);
    }

    // Within one status, dated Editions come before undated ones. Two undated ones compare as
    // equal, and the stable sort leaves them in git's order. The has_value checks must stay ahead
    // of the dereference.
    std::stable_sort(editions.begin(), editions.end(), [](const Edition& a, const Edition& b) {
        if (a.status != b.status)
            return statusRank(a.status) < statusRank(b.status);
        if (a.createdDate.has_value() != b.createdDate.has_value())
            return a.createdDate.has_value();
        return a.createdDate.has_value() && *a.createdDate > *b.createdDate;
    });
    co_return editions;
}

QCoro::Task<Edition> startEdition(QString name, std::optional<QString> startCommit, QString folder)
{
    const QString editionSlug = slug(name, 50);
    if (editionSlug.isEmpty())
        throw GitError::invalidInput(QStringLiteral("Edition name cannot be empty"));
    const QString branch = QStringLiteral("release/") + editionSlug;
    // Without a start commit git branches off the current one. "--" ends the options, so what
    // follows is read as names.
    QStringList arguments{QStringLiteral("branch"), QStringLiteral("--"), branch};
    if (startCommit) {
        if (!isValidCommitHash(*startCommit))
            throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
        arguments << *startCommit;
    }
    co_await runGitRetrying(arguments, folder);

    // The branch exists by now, so a failed configuration write is not reported as a failed start.
    // Each write has its own try block, so losing one doesn't skip the other; listEditions has a
    // fallback for both.
    try {
        co_await setEditionDescription(name, branch, folder);
    } catch (const GitError&) {
    }
    try {
        co_await setEditionStatus(EditionStatus::InProgress, branch, folder);
    } catch (const GitError&) {
    }

    Edition edition;
    edition.id = branch;
    edition.branchName = branch;
    edition.displayName = name;
    edition.status = EditionStatus::InProgress;
    edition.isCurrent = false;
    // The record is built from the arguments, not read back from git, so the tip stays unset when
    // the branch starts at the current commit.
    if (startCommit)
        edition.tipHash = startCommit->left(7);
    edition.createdDate = QDateTime::currentDateTime();
    co_return edition;
}

QCoro::Task<> switchEdition(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    prepareFolder(folder);
    co_await refuseInTheWay({branch}, folder);
    // The record has to be made before git touches anything, because returnToPlace works from it.
    const FolderPlace place = co_await recordPlace({QStringLiteral("refs/heads/") + branch}, folder);
    // Branch and folder are parameters, not captures: a coroutine copies its parameters into its
    // own frame, while captures live only as long as the lambda object. "--no-overwrite-ignore"
    // makes git stop instead of silently replacing ignored files.
    const StepOutcome step = co_await checkoutStep([](QString branch, QString folder) -> QCoro::Task<> {
        co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--no-overwrite-ignore"), QStringLiteral("--"),
                                 branch},
                                folder);
    }(branch, folder), folder);
    if (!step.failure)
        co_return;
    // git moves HEAD last: once it is on the Edition, the switch is whole.
    try {
        // A post-checkout hook that fails, for example, makes git report an error after the switch
        // is done. If the branch can't be read, the switch counts as not done and the folder goes
        // back.
        if (co_await currentBranch(folder) == branch)
            co_return;
    } catch (const GitError&) {
    }
    if (!co_await returnToPlace(place, folder))
        throw GitError::invalidInput(partlySwitchedSentence);
    std::rethrow_exception(step.failure);
}

QMap<QString, QString> parseEditionDescriptions(const QString& output)
{
    // When a key occurs more than once the last value replaces the earlier ones, which is also how
    // git itself reads a single-valued key.
    QMap<QString, QString> descriptions;
    for (const auto& [branch, value] : configEntries(output, QStringLiteral(".description"), Qt::CaseSensitive))
        descriptions.insert(branch, value);
    return descriptions;
}

QMap<QString, EditionStatus> parseEditionStatuses(const QString& output)
{
    QMap<QString, EditionStatus> statuses;
    // git prints the key's last part in lower case.
    for (const auto& [branch, value] : configEntries(output, QStringLiteral(".vimboStatus"), Qt::CaseInsensitive)) {
        // An unknown status is skipped, so it neither enters the map nor replaces a known one read
        // before it.
        if (const auto status = editionStatusFromString(value))
            statuses.insert(branch, *status);
    }
    return statuses;
}

QCoro::Task<QMap<QString, QString>> editionDescriptions(QString folder)
{
    co_return parseEditionDescriptions(
        co_await configOutputOrEmpty(QStringLiteral("^branch\\..*\\.description$"), folder));
}

QCoro::Task<QMap<QString, EditionStatus>> editionStatuses(QString folder)
{
    co_return parseEditionStatuses(
        co_await configOutputOrEmpty(QStringLiteral("^branch\\..*\\.vimboStatus$"), folder));
}

QCoro::Task<> setEditionDescription(QString description, QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    co_await runGit({QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".description"),
                     description},
                    folder);
}

QCoro::Task<> setEditionStatus(EditionStatus status, QString branch, QString folder)
{
    // The name becomes part of the configuration key, so it is checked before being joined in. The
    // text written below must be one editionStatusFromString can read, or the Edition is listed as
    // in progress.
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    co_await runGit({QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".vimboStatus"),
                     toString(status)},
                    folder);
}

QCoro::Task<QStringList> remoteBranches(QString folder)
{
    QString output;
    try {
        // This reads references already in the repository and doesn't contact the server.
        output = co_await runGit({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)%00"),
                                  QStringLiteral("refs/remotes/origin/")},
                                 folder);
    } catch (const GitError&) {
        co_return QStringList();
    }
    QStringList names;
    for (const QList<QStringView>& fields : nulRecords(output, 1)) {
        const std::optional<QString> name = refNameBelow(trimSpacesAndTabs(fields[0]), u"refs/remotes/origin/");
        // origin/HEAD only points at the remote's default branch and is no branch of its own.
        // "refs/remotes/origin/release/a" comes out as "release/a".
        if (name && *name != QLatin1String("HEAD"))
            names << *name;
    }
    co_return names;
}

} // namespace GitService
