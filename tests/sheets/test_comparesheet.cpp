/*
 * Checks that the comparison sheet shows just the changes made during one idea, whatever has
 * happened to its branch since. Each test builds a small real git repository, turns one of its
 * commits into a history entry and opens the sheet on it. The entry alone decides the name and the
 * badge, while the diff body has to find the commits to compare in the repository. Files added to
 * main or after the idea was kept act as markers: if one shows up in the diff, the wrong range was
 * compared.
 */
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "design/DiffBody.h"

#include "sheets/branches/BranchCompareSheet.h"
#include "support/Waits.h"

#include <QPointer>

// A project with one snapshot on main, an idea started from it (an empty "Started exploring: " snapshot, then
// idea.txt) and, after the idea left, main.txt on main. main is checked out.
struct IdeaProject {
    // The repository lasts as long as this object, so it has to outlive any sheet opened on its
    // path.
    GitFixture repo;
    QString start;
    IdeaProject(const QString& ideaName, const QString& branch)
    {
        repo.commitFile("a.txt", "one\n", "First");
        repo.switchToNew(branch);
        // This commit changes no files; its message carries the idea's name. The branch isn't
        // named in it, so the sheet has to work the branch out from the name, for example "Dark
        // mode: v2!" to "idea/dark-mode-v2". The hash is kept to build the entry from.
        start = repo.commitEmpty("Started exploring: " + ideaName);
        repo.commitFile("idea.txt", "idea work\n", "Idea work");
        repo.switchTo("main");
        repo.commitFile("main.txt", "main work\n", "Main work");
    }
};

class CompareSheetTest : public QObject {
    Q_OBJECT
    AppContext m_context;

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void openIdea_data()
    {
        QTest::addColumn<QString>("ideaName");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("after"); // what became of the idea's branch
        QTest::addColumn<bool>("fromTheIdea"); // the idea's own changes, never main's; else the copy is gone
        QTest::newRow("plain name") << "Dark mode" << "idea/dark-mode" << "" << true;
        QTest::newRow("punctuation, as starting names it") << "Dark mode: v2!" << "idea/dark-mode-v2" << "" << true;
        QTest::newRow("kept, branch gone: up to the keep") << "Dark mode" << "idea/dark-mode" << "kept" << true;
        QTest::newRow("tossed, branch gone") << "Dark mode" << "idea/dark-mode" << "tossed" << false;
        // Here the branch still exists but under a name that can't be derived from "Gone", and no
        // merge mentions the idea, so the sheet must end in the same error as for a tossed idea.
        QTest::newRow("not found by name, never kept") << "Gone" << "other/place" << "" << false;
    }
    void openIdea()
    {
        QFETCH(QString, ideaName);
        QFETCH(QString, branch);
        QFETCH(QString, after);
        QFETCH(bool, fromTheIdea);
        IdeaProject project(ideaName, branch);
        if (after == QLatin1String("kept")) {
            // The merge message has the short name "dark-mode". Once the branch is deleted, this
            // merge is the only trace that leads from the start of the idea to its end. The later
            // commit on main lies beyond it and must stay out of the diff.
            project.repo.merge(branch, "Keep idea: dark-mode");
            project.repo.git({"branch", "-D", branch});
            project.repo.commitFile("later.txt", "later\n", "Later on main");
        }
        // Needs the forced delete, as git refuses to drop an unmerged branch with "-d". Nothing on
        // main leads to the idea's commits afterwards.
        if (after == QLatin1String("tossed"))
            project.repo.git({"branch", "-D", branch});
        QCOMPARE(project.repo.currentBranch(), QStringLiteral("main"));
        auto* sheet = new BranchCompareSheet(m_context, entryFor(project.repo, project.start), project.repo.path());
        QCOMPARE(sheet->ideaName(), ideaName);
        // Expected in every row, even for kept and tossed ideas: the badge follows from the opened
        // entry, which is a start commit, and not from what became of the branch.
        QCOMPARE(sheet->badgeText(), QStringLiteral("Active"));
        QCOMPARE(sheet->findChild<QLabel*>("subtitle")->text(),
                 "Everything that changed during \"" + ideaName + "\"");
        QVERIFY(showAndLoad(sheet));
        if (fromTheIdea) {
            QCOMPARE(sheet->body()->state(), DiffBody::State::changes);
            const QStringList lines = lineTexts(sheet->body());
            // These are the diff's header lines for each changed file. Comparing the start with
            // main instead of the idea would bring in main.txt and miss idea.txt.
            QVERIFY(lines.contains("+++ b/idea.txt"));
            QVERIFY(!lines.contains("+++ b/main.txt"));
            QVERIFY(!lines.contains("+++ b/later.txt"));
        } else {
            QCOMPARE(sheet->body()->state(), DiffBody::State::error);
            QCOMPARE(sheet->body()->errorText(),
                     QString::fromUtf16(u"This idea’s own copy is gone, so its changes can’t be shown."));
        }
        delete sheet;
    }

    // Opens the sheet on the merge instead of the start. Its first parent is main with main.txt
    // already in it, so the difference from there to the merge is the idea's work alone. The
    // commit on another branch shows that the current checkout plays no part.
    void keptIdea()
    {
        IdeaProject project("Dark mode", "idea/dark-mode");
        const QString merge = project.repo.merge("idea/dark-mode", "Keep idea: dark-mode");
        project.repo.switchToNew("elsewhere");
        project.repo.commitFile("later.txt", "later\n", "Later");
        const CommitEntry entry = entryFor(project.repo, merge);
        QCOMPARE(entry.parentHashes.size(), 2);
        auto* sheet = new BranchCompareSheet(m_context, entry, project.repo.path());
        QCOMPARE(sheet->badgeText(), QStringLiteral("Kept"));
        // Taken from the merge message after "Keep idea: ", so it is the short form and not the
        // original "Dark mode".
        QCOMPARE(sheet->ideaName(), QStringLiteral("dark-mode"));
        QVERIFY(showAndLoad(sheet));
        const QStringList lines = lineTexts(sheet->body());
        QVERIFY(lines.contains("+idea work"));
        QVERIFY(!lines.contains("+main work"));
        QVERIFY(!lines.contains("+later"));
        delete sheet;
    }

    // Entries that are neither a start nor a keep are compared with their parent. The first commit
    // has none and gives an error; the second is an empty commit, so its comparison succeeds with
    // nothing to show.
    void otherEntries_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<DiffBody::State>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("no parent") << false << DiffBody::State::error
                                   << "Could not determine the starting point for comparison.";
        QTest::newRow("nothing since the parent") << true << DiffBody::State::empty << QString();
    }
    void otherEntries()
    {
        QFETCH(bool, withParent);
        QFETCH(DiffBody::State, state);
        QFETCH(QString, error);
        GitFixture repo;
        const QString first = repo.commitFile("a.txt", "one\n", "Just a snapshot");
        const QString second = repo.commitEmpty("Another snapshot");
        QPointer<BranchCompareSheet> sheet =
            new BranchCompareSheet(m_context, entryFor(repo, withParent ? second : first), repo.path());
        QCOMPARE(sheet->ideaName(), QStringLiteral("Experiment"));
        QCOMPARE(sheet->badgeText(), QString());
        // Without badge text the widget must not be created at all, which is stricter than being
        // hidden.
        QVERIFY(!sheet->findChild<QWidget*>("badge"));
        QVERIFY(showAndLoad(sheet.data()));
        QCOMPARE(sheet->body()->state(), state);
        if (!error.isEmpty())
            QCOMPARE(sheet->body()->errorText(), error);
        QTest::keyClick(sheet.data(), Qt::Key_Escape);
        // Escape closes and destroys this sheet, so there is no delete as in the other tests. The
        // QPointer turns null when that has happened.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, TestSupport::gitWaitMs);
    }
};

VK_WIDGET_TEST_MAIN(CompareSheetTest)
#include "test_comparesheet.moc"
