/*
 * Runs GitService's Edition and version tag operations against real git repositories and compares
 * the outcome with what plain git commands report. A test usually builds its own Repo, prepares
 * branches, tags or config with raw git, then calls the service through await when it should
 * succeed or failureOf when it should be refused. Refusal tests also take a snapshot of refs or
 * config beforehand and compare it afterwards, so a half-finished change shows up. Tests whose
 * results depend on dates set GIT_COMMITTER_DATE for the whole process, so it has to be cleared
 * before unrelated commits or tags are made.
 */
#include "IdeasTestSupport.h"
#include "git/GitEditions.h"
#include "git/GitStatus.h"
#include "git/GitVersionTags.h"

#include <QtTest>

using namespace IdeasTest;

namespace {

// Keeps the order of the list, so one comparison checks both which Editions are present and how
// they are sorted.
QStringList branchNames(const QList<Edition>& editions)
{
    QStringList names;
    for (const Edition& edition : editions)
        names << edition.branchName;
    return names;
}

QStringList tagNames(const QList<VersionTag>& tags)
{
    QStringList names;
    for (const VersionTag& tag : tags)
        names << tag.name;
    return names;
}

// Makes a branch whose tip was committed at `date`.
void branchAt(Repo& repo, const QString& branch, const QString& date)
{
    // Naming main as the start point makes the new branches siblings, whichever branch was checked
    // out before.
    repo.git({"switch", "-q", "-c", branch, "main"});
    // The git child process inherits this variable. It sets the committer date only; the author
    // date is untouched.
    qputenv("GIT_COMMITTER_DATE", date.toUtf8());
    // There is nothing to commit, so --allow-empty is needed. Without a commit of its own the
    // branch would share main's tip and main's date.
    repo.git({"commit", "-q", "--allow-empty", "-m", branch});
    qunsetenv("GIT_COMMITTER_DATE");
    // Callers rely on ending up on main: statusesDescriptionsAndOrder amends HEAD after its last
    // call and means main's commit.
    repo.git({"switch", "-q", "main"});
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row with a fresh Repo.
class EditionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }
    // Runs after every test and every data row, also when a failed QCOMPARE has returned early and
    // skipped that test's own qunsetenv. Otherwise a back-dated clock would leak into later tests.
    void cleanup() { qunsetenv("GIT_COMMITTER_DATE"); }

    void listsMainAndReleaseBranches()
    {
        // The main branch is called master here, to show that the listing doesn't depend on the
        // name main. Of the three branches, idea/new-logo must be left out.
        Repo repo("master");
        repo.git({"branch", "idea/new-logo"});
        repo.git({"branch", "release/spring-sale"});

        const QList<Edition> editions = await(GitService::listEditions(repo.path()));
        QCOMPARE(editions.size(), 2);
        const QString tip = repo.git({"rev-parse", "--short", "HEAD"}).trimmed();
        // Both branches point at the same commit, so their dates can't order them. The entries are
        // picked by name instead of assuming a position.
        const Edition& master = editions.at(0).branchName == "master" ? editions.at(0) : editions.at(1);
        const Edition& sale = editions.at(0).branchName == "master" ? editions.at(1) : editions.at(0);
        QCOMPARE(master.id, QString("master"));
        QCOMPARE(master.displayName, QString("master"));
        QVERIFY(master.status == EditionStatus::InProgress);
        QVERIFY(master.isCurrent);
        QCOMPARE(master.tipHash, tip);
        // createdDate is optional, so its presence is tested before it is dereferenced.
        QVERIFY(master.createdDate && master.createdDate->isValid());
        QCOMPARE(sale.branchName, QString("release/spring-sale"));
        // With no description configured, the display name is the branch name without its release/
        // prefix.
        QCOMPARE(sale.displayName, QString("spring-sale"));
        QVERIFY(sale.status == EditionStatus::InProgress);
        QVERIFY(!sale.isCurrent);
    }

    void startSwitchAndList()
    {
        Repo repo;
        const Edition started = await(GitService::startEdition("Spring Sale 2.0!", std::nullopt, repo.path()));
        // The name is lower-cased and each run of other characters becomes one hyphen, with none
        // left at the end: "Spring Sale 2.0!" gives spring-sale-2-0. The original wording survives
        // as the display name.
        QCOMPARE(started.id, QString("release/spring-sale-2-0"));
        QCOMPARE(started.branchName, QString("release/spring-sale-2-0"));
        QCOMPARE(started.displayName, QString("Spring Sale 2.0!"));
        QVERIFY(started.status == EditionStatus::InProgress);
        QVERIFY(!started.isCurrent);
        // No start commit was given, so no hash is reported, although the branch does exist at
        // main's tip.
        QCOMPARE(started.tipHash, std::nullopt);
        QVERIFY(started.createdDate);
        // The typed name and the status are kept in the repository's config under the branch's own
        // section. Later listings get the display name from there, since it can't be rebuilt from
        // the branch name.
        QCOMPARE(repo.git({"config", "branch.release/spring-sale-2-0.description"}), QString("Spring Sale 2.0!"));
        QCOMPARE(repo.git({"config", "branch.release/spring-sale-2-0.vimboStatus"}), QString("in_progress"));
        // Starting an Edition only creates the branch; moving to it takes the separate
        // switchEdition call below.
        QCOMPARE(repo.currentBranch(), QString("main"));
        QCOMPARE(repo.revParse("release/spring-sale-2-0"), repo.revParse("main"));

        await(GitService::switchEdition("release/spring-sale-2-0", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("release/spring-sale-2-0"));
        const QList<Edition> editions = await(GitService::listEditions(repo.path()));
        QCOMPARE(editions.size(), 2);
        for (const Edition& edition : editions) {
            QCOMPARE(edition.isCurrent, edition.branchName == "release/spring-sale-2-0");
            if (edition.isCurrent)
                QCOMPARE(edition.displayName, QString("Spring Sale 2.0!"));
        }

        // Detached: no Edition is current.
        repo.git({"switch", "-q", "--detach", "HEAD"});
        for (const Edition& edition : await(GitService::listEditions(repo.path())))
            QVERIFY(!edition.isCurrent);
    }

    void startFromAnEarlierCommit()
    {
        Repo repo;
        // Taken before the second commit, so the start point differs from HEAD and a branch made
        // at HEAD would be noticed.
        const QString first = repo.revParse("HEAD");
        repo.write("later.txt", "later\n");
        repo.commit("Later");
        const Edition started = await(GitService::startEdition("Old Line", first.left(10), repo.path()));
        // Ten digits go in and seven come back: the reported hash is a shortened form, while the
        // branch itself resolves to the full commit.
        QCOMPARE(started.tipHash, first.left(7));
        QCOMPARE(repo.revParse("release/old-line"), first);
    }

    // An Edition named like a tracked file: switching never restores the file over the user's edits.
    void switchEditionNeverRestoresAFile()
    {
        Repo repo;
        repo.write("README.md", "my unsaved words\n");
        // No branch has this name yet. A plain "git checkout README.md" would then take it as a
        // path and overwrite the edited file.
        const auto failure = failureOf(GitService::switchEdition("README.md", repo.path()));
        QVERIFY(failure);
        // The name is well formed, so it passes the name check and the failure comes from running
        // git, hence CommandFailed and not InvalidInput.
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        QCOMPARE(repo.read("README.md"), QByteArray("my unsaved words\n"));

        // Now the name fits both a branch and a file, and the branch must win. It starts at the
        // same commit, so git can carry the unsaved edit across.
        repo.git({"branch", "README.md"});
        await(GitService::switchEdition("README.md", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("README.md"));
        QCOMPARE(repo.read("README.md"), QByteArray("my unsaved words\n"));
    }

    void rejectedBranchNames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        // Three operations times five names give 15 rows. The names cover an option, a range, a
        // space, an empty name and the .lock ending that git forbids in ref names.
        for (const char* operation : {"switch", "description", "status"}) {
            for (const char* name : {"-b", "main..x", "a b", "", "x.lock"})
                QTest::newRow(qPrintable(QString("%1 '%2'").arg(operation, name))) << operation << name;
        }
    }

    void rejectedBranchNames()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        Repo repo;
        // Descriptions and statuses are written to the local config, so an unchanged listing
        // proves that a refused call stored nothing.
        const QString before = repo.git({"config", "--local", "--list"});
        std::optional<GitError> failure;
        if (operation == "switch")
            failure = failureOf(GitService::switchEdition(name, repo.path()));
        else if (operation == "description")
            failure = failureOf(GitService::setEditionDescription("Name", name, repo.path()));
        else
            failure = failureOf(GitService::setEditionStatus(EditionStatus::Live, name, repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(failure->text(), QString("Invalid branch name"));
        QCOMPARE(repo.git({"config", "--local", "--list"}), before);
        QCOMPARE(repo.currentBranch(), QString("main"));
    }

    void startRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("commit"); // "none": no commit given
        QTest::addColumn<QString>("sentence");
        // Punctuation alone leaves nothing to build a branch name from, so it gets the same answer
        // as a blank name.
        QTest::newRow("only punctuation") << "!!!" << "none" << "Edition name cannot be empty";
        QTest::newRow("only spaces") << "   " << "none" << "Edition name cannot be empty";
        // Three hex digits are too few, "12345g" has a letter outside a to f, and "--orphan" must
        // not reach git as an option.
        QTest::newRow("short hash") << "Fine" << "abc" << "Invalid commit hash";
        QTest::newRow("not hex") << "Fine" << "12345g" << "Invalid commit hash";
        QTest::newRow("option") << "Fine" << "--orphan" << "Invalid commit hash";
    }

    void startRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, commit);
        QFETCH(QString, sentence);
        Repo repo;
        const QString before = repo.git({"for-each-ref"});
        // The table column holds plain strings, so "none" is turned into std::nullopt here.
        // Wrapping the other arm in std::optional gives both arms a common type.
        const auto failure = failureOf(GitService::startEdition(
            name, commit == "none" ? std::nullopt : std::optional<QString>(commit), repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(failure->text(), sentence);
        // for-each-ref prints every ref with its object, so a created, moved or deleted branch or
        // tag would change this text.
        QCOMPARE(repo.git({"for-each-ref"}), before);
    }

    void startingAnExistingEditionChangesNothing()
    {
        Repo repo;
        // "Summer" turns into release/summer, which is taken. The stored "Summer!" and "live"
        // differ from what a new Edition would get ("Summer" and in_progress), so writing config
        // before the branch is known to be new would be caught.
        repo.git({"branch", "release/summer"});
        repo.git({"config", "branch.release/summer.description", "Summer!"});
        repo.git({"config", "branch.release/summer.vimboStatus", "live"});
        const auto failure = failureOf(GitService::startEdition("Summer", std::nullopt, repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        QCOMPARE(repo.git({"config", "branch.release/summer.description"}), QString("Summer!"));
        QCOMPARE(repo.git({"config", "branch.release/summer.vimboStatus"}), QString("live"));
    }

    void statusesDescriptionsAndOrder()
    {
        Repo repo;
        branchAt(repo, "release/old", "2024-01-01T10:00:00+00:00");
        branchAt(repo, "release/new", "2025-06-01T10:00:00+00:00");
        branchAt(repo, "release/live-one", "2025-07-01T10:00:00+00:00");
        branchAt(repo, "release/archived-new", "2025-08-01T10:00:00+00:00");
        branchAt(repo, "release/capital-live", "2020-01-01T10:00:00+00:00");
        // HEAD is main again, so the amend gives main's tip a 2023 date, between release/old
        // (2024) and release/capital-live (2020). The other branches keep their own tips.
        qputenv("GIT_COMMITTER_DATE", "2023-01-01T10:00:00+00:00");
        repo.git({"commit", "-q", "--amend", "--no-edit"});
        qunsetenv("GIT_COMMITTER_DATE");
        repo.git({"config", "branch.release/live-one.vimboStatus", "live"});
        repo.git({"config", "branch.release/archived-new.vimboStatus", "archived"});
        // Status words are matched exactly: "Live" and "done" are not recognised, so both branches
        // are absent from the status map and are listed as in progress.
        repo.git({"config", "branch.release/capital-live.vimboStatus", "Live"});
        repo.git({"config", "branch.release/new.vimboStatus", "done"});
        // A description of spaces counts as none: it is missing from the description map, and the
        // display name falls back to "new".
        repo.git({"config", "branch.release/new.description", "   "});
        repo.git({"config", "branch.release/old.description", "The Old One"});

        const QMap<QString, EditionStatus> statuses = await(GitService::editionStatuses(repo.path()));
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE(statuses, (QMap<QString, EditionStatus>{{"release/live-one", EditionStatus::Live},
                                                          {"release/archived-new", EditionStatus::Archived}}));
        QCOMPARE(await(GitService::editionDescriptions(repo.path())),
                 (QMap<QString, QString>{{"release/old", "The Old One"}}));

        const QList<Edition> editions = await(GitService::listEditions(repo.path()));
        // Status sorts first, then the newest tip. In progress: new (2025-06), old (2024), main
        // (2023), capital-live (2020). Then comes live-one, and archived-new is last although its
        // commit is the newest of all.
        QCOMPARE(branchNames(editions), (QStringList{"release/new", "release/old", "main", "release/capital-live",
                                                     "release/live-one", "release/archived-new"}));
        QCOMPARE(editions.at(0).displayName, QString("new"));
        QCOMPARE(editions.at(1).displayName, QString("The Old One"));
        QVERIFY(editions.at(3).status == EditionStatus::InProgress);
    }

    void nothingConfiguredStillLists()
    {
        Repo repo;
        // Having nothing configured is normal and gives empty maps. A git config lookup exits with
        // an error status when no key matches, and that must not surface as a failure.
        QCOMPARE(await(GitService::editionStatuses(repo.path())), (QMap<QString, EditionStatus>{}));
        QCOMPARE(await(GitService::editionDescriptions(repo.path())), (QMap<QString, QString>{}));
        QCOMPARE(branchNames(await(GitService::listEditions(repo.path()))), QStringList{"main"});
    }

    void listingOutsideARepositoryFails()
    {
        QTemporaryDir empty;
        // The two listings differ outside a repository: listEditions reports a failure, while
        // remoteBranches answers with an empty list.
        QVERIFY(failureOf(GitService::listEditions(empty.path())));
        QCOMPARE(await(GitService::remoteBranches(empty.path())), QStringList());
    }

    void writeDescriptionAndStatus()
    {
        Repo repo;
        repo.git({"branch", "release/x"});
        // The leading dash checks that the text is stored as a value and not read by git as an
        // option.
        await(GitService::setEditionDescription("-Dashing name", "release/x", repo.path()));
        await(GitService::setEditionStatus(EditionStatus::Archived, "release/x", repo.path()));
        QCOMPARE(await(GitService::editionDescriptions(repo.path())).value("release/x"), QString("-Dashing name"));
        QVERIFY(await(GitService::editionStatuses(repo.path())).value("release/x") == EditionStatus::Archived);
    }

    // A description with a line break renames no other Edition; a tag named "main" hides no branch.
    void outsideTextCannotRenameEditions()
    {
        Repo repo;
        repo.git({"branch", "release/x"});
        // The second line looks like a "key value" line of git config output. A reader that splits
        // that output at line breaks would give main the name "Forged".
        await(GitService::setEditionDescription("Nice\nbranch.main.description Forged", "release/x", repo.path()));
        // Once a tag shares a branch's name, git's short form of the branch becomes heads/main.
        // The listing must still show the plain name and recognise the current branch.
        repo.git({"tag", "main"});
        repo.git({"tag", "release/x"});

        QCOMPARE(await(GitService::editionDescriptions(repo.path())),
                 (QMap<QString, QString>{{"release/x", "Nice\nbranch.main.description Forged"}}));
        const QList<Edition> editions = await(GitService::listEditions(repo.path()));
        QCOMPARE(branchNames(editions), (QStringList{"main", "release/x"}));
        QCOMPARE(editions.at(0).displayName, QString("main"));
        QVERIFY(editions.at(0).isCurrent);
    }

    void remoteBranches()
    {
        Repo repo;
        // Writing the refs directly imitates fetched branches, so no remote has to be configured
        // or contacted.
        repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
        repo.git({"update-ref", "refs/remotes/origin/feature/x", "HEAD"});
        // origin/HEAD is only a pointer to another branch and must not be listed as one.
        repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
        repo.git({"update-ref", "refs/remotes/upstream/other", "HEAD"});
        // Only origin's branches are listed, sorted by name. Just the remote's prefix is removed,
        // so the slash inside feature/x stays.
        QCOMPARE(await(GitService::remoteBranches(repo.path())), (QStringList{"feature/x", "main"}));
    }

    void versionTagsCreatedListedDeleted()
    {
        Repo repo;
        const QString first = repo.revParse("HEAD");
        repo.write("two.txt", "two\n");
        repo.commit("Second");

        // An annotated tag takes its own date from the committer date. The dates are set out of
        // creation order, so that sorting by creation order would fail the check below.
        qputenv("GIT_COMMITTER_DATE", "2025-01-01T10:00:00+00:00");
        await(GitService::createVersionTag("v1.0", "First release", std::nullopt, repo.path()));
        qputenv("GIT_COMMITTER_DATE", "2025-03-01T10:00:00+00:00");
        await(GitService::createVersionTag("Version 2.0", "Second release", std::nullopt, repo.path()));
        qputenv("GIT_COMMITTER_DATE", "2025-02-01T10:00:00+00:00");
        await(GitService::createVersionTag("v1.5", "Back-dated", first.left(8), repo.path()));
        qunsetenv("GIT_COMMITTER_DATE");

        // The type "tag" means an annotated tag object; a lightweight tag would report "commit".
        // The dot in v1.0 has become a hyphen.
        QCOMPARE(repo.git({"cat-file", "-t", "v1-0"}).trimmed(), QString("tag"));
        QList<VersionTag> tags = await(GitService::versionTags(repo.path()));
        // Newest tag date first: March, February, January. v1-5 comes second although it marks the
        // oldest commit, so the date of the tag counts and not that of the commit.
        QCOMPARE(tagNames(tags), (QStringList{"version-2-0", "v1-5", "v1-0"}));
        QCOMPARE(tags.at(0).message, QString("Second release"));
        // This is the hash of the marked commit, not of the annotated tag object, which has a hash
        // of its own.
        QCOMPARE(tags.at(1).commitHash, repo.git({"rev-parse", "--short", first}).trimmed());

        await(GitService::deleteVersionTag("v1-5", repo.path()));
        tags = await(GitService::versionTags(repo.path()));
        QCOMPARE(tagNames(tags), (QStringList{"version-2-0", "v1-0"}));

        // A tag made elsewhere with dots is removed by its exact name.
        repo.git({"tag", "v1.2.0"});
        // Deleting uses the name as given. Converting it as createVersionTag does would look for
        // v1-2-0 and miss this tag.
        await(GitService::deleteVersionTag("v1.2.0", repo.path()));
        QVERIFY(!repo.succeeds({"rev-parse", "--verify", "--quiet", "refs/tags/v1.2.0"}));
    }

    void versionTagRefusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("commit"); // "none": no commit given
        QTest::addColumn<QString>("sentence"); // empty: git's own refusal
        QTest::newRow("no letters") << "create" << "!!!" << "none" << "Version name cannot be empty";
        QTest::newRow("only spaces") << "create" << "  " << "none" << "Version name cannot be empty";
        QTest::newRow("bad commit") << "create" << "v3" << "xyz" << "Invalid commit hash";
        // Well-formed hex that names no commit here passes the format check, so it is git that
        // refuses it.
        QTest::newRow("unknown commit") << "create" << "v3" << "abcdef12" << "";
        // "V1.0" becomes v1-0, the tag that versionTagRefusals creates before each row.
        QTest::newRow("existing tag") << "create" << "V1.0" << "none" << "";
        QTest::newRow("delete with space") << "delete" << "v 1" << "none" << "Invalid tag name";
        QTest::newRow("delete option") << "delete" << "-d" << "none" << "Invalid tag name";
        QTest::newRow("delete range") << "delete" << "v1..v2" << "none" << "Invalid tag name";
        QTest::newRow("delete missing") << "delete" << "v9" << "none" << "";
    }

    void versionTagRefusals()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, commit);
        QFETCH(QString, sentence);
        Repo repo;
        repo.git({"tag", "-a", "v1-0", "-m", "existing"});
        const QString before = repo.git({"for-each-ref"});
        const auto failure = operation == "create"
            ? failureOf(GitService::createVersionTag(
                  name, "message", commit == "none" ? std::nullopt : std::optional<QString>(commit), repo.path()))
            : failureOf(GitService::deleteVersionTag(name, repo.path()));
        QVERIFY(failure);
        // An empty sentence marks the rows where git itself refuses. Its wording isn't compared,
        // only the kind of failure.
        QCOMPARE(failure->kind(), sentence.isEmpty() ? GitError::Kind::CommandFailed : GitError::Kind::InvalidInput);
        if (!sentence.isEmpty())
            QCOMPARE(failure->text(), sentence);
        QCOMPARE(repo.git({"for-each-ref"}), before);
    }

    // Renaming never leaves the version unmarked: the new tag first, with the old one's whole message.
    void renamesVersionTagKeepingItsMark_data()
    {
        QTest::addColumn<QString>("oldMessage"); // "none": a lightweight tag
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newTag");
        QTest::addColumn<QString>("newMessage");
        // Holds a blank line, a line starting with # and a final line break, all of which must
        // survive the rename.
        QTest::newRow("whole message") << "Launch\n\n# not a heading\nSecond line\n" << "Launch Ready"
                                       << "launch-ready" << "Launch\n\n# not a heading\nSecond line\n";
        // A lightweight tag has no message, so one is made from the new name as typed, with the
        // outer spaces trimmed but case and dot kept.
        QTest::newRow("lightweight") << "none" << "  V2.0 final " << "v2-0-final" << "Version: V2.0 final";
        // Accented letters count as letters: they are lower-cased and kept, not replaced by
        // hyphens.
        QTest::newRow("accents") << "Première" << "Été 2025" << "été-2025" << "Première";
    }

    void renamesVersionTagKeepingItsMark()
    {
        QFETCH(QString, oldMessage);
        QFETCH(QString, newName);
        QFETCH(QString, newTag);
        QFETCH(QString, newMessage);
        Repo repo;
        // The tag goes on this commit and another follows, so a rename that simply tagged HEAD
        // would fail the commit check.
        const QString marked = repo.head();
        repo.commitFile("b.txt", "b", "Second");
        // Git's default cleanup of tag messages drops lines starting with #, so the annotated tag
        // is made with --cleanup=verbatim to store the text exactly.
        if (oldMessage == "none")
            repo.git({"tag", "old", marked});
        else
            repo.git({"tag", "-a", "--cleanup=verbatim", "-m", oldMessage, "old", marked});

        const GitService::VersionTagRename result =
            await(GitService::renameVersionTag("old", newName, repo.path()));
        QCOMPARE(result.newName, newTag);
        QVERIFY(!result.removalFailure);
        QVERIFY(!repo.succeeds({"rev-parse", "--verify", "--quiet", "refs/tags/old"}));
        QCOMPARE(repo.git({"cat-file", "-t", newTag}), QString("tag"));
        // An annotated tag resolves to its own object; ^{commit} follows it to the commit it
        // marks.
        QCOMPARE(repo.revParse(newTag + "^{commit}"), marked);
        QCOMPARE(repo.git({"for-each-ref", "--format=%(contents)", "refs/tags/" + newTag}), newMessage);
    }

    void renameRefusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("sentence"); // empty: git's own refusal
        QTest::newRow("no letters") << "v1-0" << "!!!" << "Version name cannot be empty";
        QTest::newRow("exists") << "v1-0" << "Launch ready" << "A version with that name already exists.";
        // "V1.0" becomes v1-0, the tag's present name. This is refused like any other taken name,
        // not accepted as a rename that changes nothing.
        QTest::newRow("same name") << "v1-0" << "V1.0" << "A version with that name already exists.";
        QTest::newRow("bad old name") << "-d" << "v3" << "Invalid tag name";
        QTest::newRow("missing old") << "v9" << "v3" << "";
    }

    void renameRefusalsChangeNothing()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, sentence);
        Repo repo;
        repo.git({"tag", "-a", "v1-0", "-m", "First"});
        repo.git({"tag", "-a", "launch-ready", "-m", "Other"});
        const QString before = repo.git({"for-each-ref"});
        const auto failure = failureOf(GitService::renameVersionTag(oldName, newName, repo.path()));
        QVERIFY(failure);
        if (!sentence.isEmpty())
            QCOMPARE(failure->text(), sentence);
        QCOMPARE(repo.git({"for-each-ref"}), before);
    }

    void renameWhoseRemovalFailsKeepsBoth()
    {
        Repo repo;
        repo.git({"tag", "-a", "v1-0", "-m", "First"});
        // Moves v1-0 from its own file into packed-refs. Deleting it then means rewriting that
        // shared file, which git does only while holding packed-refs.lock.
        repo.git({"pack-refs", "--all"});
        // A held lock on the packed refs: the old tag (packed) can't be removed, a new loose tag can be made.
        repo.write(".git/packed-refs.lock", "");
        // The call is awaited as a success: once the new tag exists, a failed removal is reported
        // in removalFailure and not as an error of the whole rename.
        const GitService::VersionTagRename result = await(GitService::renameVersionTag("v1-0", "v1.1", repo.path()));
        repo.remove(".git/packed-refs.lock");
        QCOMPARE(result.newName, QString("v1-1"));
        QVERIFY(result.removalFailure);
        // Both names lead to the same commit, so the version stays marked throughout.
        QCOMPARE(repo.revParse("v1-0^{commit}"), repo.head());
        QCOMPARE(repo.revParse("v1-1^{commit}"), repo.head());
        // Git's default cleanup ended the message "First" with a line break when the old tag was
        // made, and the new tag carries it over.
        QCOMPARE(repo.git({"for-each-ref", "--format=%(contents)", "refs/tags/v1-1"}), QString("First\n"));
    }
};

// Builds a main function around QCoreApplication, so the tests need no display. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(EditionsTest)
#include "test_editions.moc"
