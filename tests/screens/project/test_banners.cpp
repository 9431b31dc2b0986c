// The project screen's banners and the hiding of tool-made files, on real repositories.
#include "support/WidgetTestMain.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "ScreenFixture.h"

#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/SheetParts.h"
#include "design/TermText.h"
#include "git/GitRecords.h"
#include "git/GitSetup.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "services/PullRequest.h"
#include "screens/project/ChangesBannerView.h"
#include "screens/project/NoticeBanners.h"
#include "screens/project/ProjectBanners.h"
#include "screens/project/StatusBanners.h"
#include "screens/project/TidyUp.h"
#include "design/TokenLabel.h"

#include <QLabel>
#include "design/Alert.h"
#include "design/StyledButton.h"

namespace {

// Drives the project screen's banners against real git repositories and compares what they show,
// how they are worded and what their buttons do. A test prepares a GitFixture, opens a Screen on
// it, changes the repository or the watcher's state, and then reads the ProjectBanners found in
// the view. Since the watcher polls rarely, tests that change files afterwards ask for a refresh
// themselves before they look. Settings outlive a Screen, so init() resets the ones that would
// leak from one test into the next. The last tests follow the hiding of tool-made files through to
// the resulting commit.
ProjectBanners* bannersOf(Screen& screen)
{
    return screen.view->findChild<ProjectBanners*>(QStringLiteral("projectBanners"));
}

// The pattern is the same for every label, because the message tests compare labels and numbers
// only. The count includes the tracked files: group("Log files", 2, 1) means two files, one of
// them already saved.
GitService::IgnorableGroup group(const QString& label, int count, int tracked)
{
    return {label, {QStringLiteral("build/")}, count, tracked};
}

// Keeps empty parts, so blank lines in a message appear as "" entries, and a failed comparison
// names the first line that differs.
QStringList lines(const QString& text)
{
    return text.split(u'\n');
}

// A repository with one snapshot of notes.txt, a tracked build file and a tracked log.
void tidyRepository(GitFixture& repo)
{
    repo.write(QStringLiteral("notes.txt"), "one\n");
    // This file and the log are committed although tools made them, so later edits to them count
    // as saved files in the tidy-up question.
    repo.write(QStringLiteral("build/app.o"), "obj\n");
    repo.write(QStringLiteral("server.log"), "log\n");
    repo.commit(QStringLiteral("First"));
}

// Compares HEAD with its parent, so the repository needs at least two commits. The names are
// sorted, which lets callers compare against a fixed list.
QStringList changedInHead(const GitFixture& repo)
{
    QStringList files = repo.git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("HEAD~1"),
                                  QStringLiteral("HEAD")})
                            .split(u'\n', Qt::SkipEmptyParts);
    files.sort();
    return files;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. QFETCH finds a column by its name and type, so both have to match in the two slots.
class TestBanners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true); // banners take their full height at once
        // These sheets open as empty dialogs, so the tests check that a button opens the right one
        // without running its contents. Screen::show() reads the list when it builds the view, so
        // it has to be set before that.
        plainSheetNames() = {ProjectSheet::whatChanged, ProjectSheet::conflict, ProjectSheet::backup,
                             ProjectSheet::createSuggestion};
    }

    // Runs before each test function and each data row. nudgeStaysDismissed leaves the nudge
    // marked as seen and several tests change the naming style; without this reset the outcome
    // would depend on the order of the tests.
    void init()
    {
        AppSettings settings;
        settings.setHasSeenNudge(false);
        settings.setNamingStyle(NamingStyle::vimbo);
    }

    // The rows differ mainly in how many files are already saved, which decides the warning: none
    // gives no warning, one gives the singular wording, more give the plural.
    void tidyMessage_data()
    {
        using Groups = TidyUp::Groups;
        QTest::addColumn<Groups>("groups");
        QTest::addColumn<QStringList>("message");
        const QString header = QStringLiteral("These look like files your tools made automatically, not your work:");
        QTest::newRow("one group, none saved")
            << Groups{group(QStringLiteral("Build files"), 3, 0)}
            << QStringList{header, "", "\u2022  Build files (3)", "",
                           "Hide all 3? Your own work won't be touched, and you can undo this any time."};
        QTest::newRow("one saved")
            << Groups{group(QStringLiteral("Log files"), 2, 1)}
            << QStringList{header, "", "\u2022  Log files (2)", "",
                           "Heads up: 1 of these is currently saved with your project, so hiding it removes it for "
                           "everyone else who has this project too.",
                           "", "Hide all 2? Your own work won't be touched, and you can undo this any time."};
        // Both totals are sums over the groups: 1200 + 0 + 1 = 1201 saved files in the warning and
        // 1200 + 2 + 1 = 1203 files in the closing question.
        QTest::newRow("several saved, several groups")
            << Groups{group(QStringLiteral("Downloaded code libraries"), 1200, 1200),
                      group(QStringLiteral("Build files"), 2, 0), group(QStringLiteral("System files"), 1, 1)}
            << QStringList{header,
                           "",
                           "\u2022  Downloaded code libraries (1200)",
                           "\u2022  Build files (2)",
                           "\u2022  System files (1)",
                           "",
                           "Heads up: 1201 of these are currently saved with your project, so hiding them removes "
                           "them for everyone else who has this project too.",
                           "",
                           "Hide all 1203? Your own work won't be touched, and you can undo this any time."};
    }

    void tidyMessage()
    {
        QFETCH(TidyUp::Groups, groups);
        QFETCH(QStringList, message);
        QCOMPARE(lines(TidyUp::message(groups)), message);
        // The alert has no parent, so the unique_ptr is what deletes it.
        std::unique_ptr<Alert> alert(TidyUp::createAlert(groups, nullptr));
        QCOMPARE(alert->text(), QStringLiteral("Hide files you don't need to save?"));
        QCOMPARE(alert->informativeText(), TidyUp::message(groups));
        alert->show(); // the program's own question is read whole, never scrolled to
        QVERIFY(!alert->showsLongText());
        QStringList buttons;
        for (QAbstractButton* button : alert->buttons())
            buttons << button->text();
        // Sorted because the order of the buttons is not what is tested here.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", QStringLiteral("Hide %1 files").arg(TidyUp::ignorableFileCount(groups))}));
    }

    // Covers three separate things: the singular or plural count, the extra line for tool-made
    // files, and the wording at each naming level.
    void changesBanner_data()
    {
        QTest::addColumn<QStringList>("files"); // written, not saved
        QTest::addColumn<NamingStyle>("naming");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("toolMade"); // empty: no line
        QTest::addColumn<bool>("nudge");
        QTest::addColumn<QString>("whatChanged");
        const QString none;
        QTest::newRow("one file") << QStringList{"notes.txt"} << NamingStyle::vimbo << "You have unsaved changes"
                                  << "1 file changed" << none << false << "What changed?";
        QTest::newRow("four files") << QStringList{"a.txt", "b.txt", "c.txt", "notes.txt"} << NamingStyle::vimbo
                                    << "You have unsaved changes" << "4 files changed" << none << false
                                    << "What changed?";
        // Together with the row before it this marks the edge of the nudge: four changed files do
        // not show it, five do.
        QTest::newRow("five files") << QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "notes.txt"}
                                    << NamingStyle::vimbo << "You have unsaved changes" << "5 files changed" << none
                                    << true << "What changed?";
        // The two logs and the .tmp file make the 3; notes.txt counts towards the 4 changed files
        // but not as tool-made.
        QTest::newRow("tool-made files") << QStringList{"notes.txt", "debug.log", "server.log", "upload.tmp"}
                                         << NamingStyle::vimbo << "You have unsaved changes" << "4 files changed"
                                         << "3 of these look like files your tools made, not your work." << false
                                         << "What changed?";
        QTest::newRow("git level") << QStringList{"notes.txt"} << NamingStyle::git << "You have uncommitted changes"
                                   << "1 file changed" << none << false << "View Changes";
        // The expected label comes from text() itself, so this row checks that the button uses the
        // term for this level, not its exact wording.
        QTest::newRow("middle level") << QStringList{"notes.txt"} << NamingStyle::both << "You have unsaved changes"
                                      << "1 file changed" << none << false
                                      << text(Term::whatChanged, NamingStyle::both);
    }

    void changesBanner()
    {
        QFETCH(QStringList, files);
        QFETCH(NamingStyle, naming);
        QFETCH(QString, title);
        QFETCH(QString, count);
        QFETCH(QString, toolMade);
        QFETCH(bool, nudge);
        QFETCH(QString, whatChanged);

        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        Screen screen(repo.path());
        screen.settings()->setNamingStyle(naming);
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        // Nothing is shown for the clean repository, so a banner seen later comes from the files
        // written below.
        QCOMPARE(banners->shownBanners(), QStringList{});

        for (const QString& file : files)
            repo.write(file, "changed\n");
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QCOMPARE(banners->shownBanners(), QStringList{"changes"});
        ChangesBannerView* banner = banners->changesBanner();
        QCOMPARE(banner->titleText(), title);
        QCOMPARE(banner->countText(), count);
        QCOMPARE(banner->toolMadeText(), toolMade);
        QCOMPARE(banner->isNudgeShown(), nudge);
        // Looked up by type without a name, so this relies on the first TermText found under the
        // banner being the button's label.
        QCOMPARE(banner->findChild<TermText*>()->shownText(), whatChanged);

        QTest::mouseClick(banner->findChild<StyledButton*>(QStringLiteral("whatChangedButton")), Qt::LeftButton);
        QVERIFY(screen.view->openSheet(ProjectSheet::whatChanged));

        // Saved: the banner leaves.
        QCoro::waitFor(screen.watcher()->pauseAndWait());
        // The commit is made while the watcher is paused, and the explicit refresh after resume()
        // picks up the clean state.
        repo.commit(QStringLiteral("Saved"));
        screen.watcher()->resume();
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QCOMPARE(banners->shownBanners(), QStringList{});
        // The list of shown banners is empty at once, but the box may be hidden a little later,
        // hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(banners->findChild<QWidget*>(QStringLiteral("changesBox"))->isHidden(),
                                 TestSupport::gitWaitMs);
    }

    void nudgeStaysDismissed()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        // Five new files are enough to show the nudge, as the "five files" row of
        // changesBanner_data has it.
        for (int i = 0; i < 5; ++i)
            repo.write(QStringLiteral("page%1.html").arg(i), "new\n");
        {
            // The inner scope ends this Screen and its settings object, so the checks after it
            // depend on what was stored, not on what is still in memory.
            Screen screen(repo.path());
            screen.show();
            ChangesBannerView* banner = bannersOf(screen)->changesBanner();
            QVERIFY(banner->isNudgeShown());
            QTest::mouseClick(banner->findChild<QAbstractButton*>(QStringLiteral("dismissNudge")), Qt::LeftButton);
            QVERIFY(!banner->isNudgeShown());
            QVERIFY(screen.settings()->hasSeenNudge());
        }
        // After a restart, with many more changes, in another project too.
        QVERIFY(AppSettings().hasSeenNudge());
        GitFixture other;
        other.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        for (int i = 0; i < 50; ++i)
            other.write(QStringLiteral("file%1.txt").arg(i), "new\n");
        Screen screen(other.path());
        screen.show();
        // The count proves that the banner has seen the 50 files, so a missing nudge cannot be put
        // down to a banner that has not caught up.
        QCOMPARE(bannersOf(screen)->changesBanner()->countText(), QStringLiteral("50 files changed"));
        QVERIFY(!bannersOf(screen)->changesBanner()->isNudgeShown());
    }

    // The conflict rows expect "changes" as well, because conflicted files are also changed files.
    // The names are compared as an ordered list, so "all three" also fixes the order: changes,
    // gitError, conflict, pausedWork.
    void statusBanners_data()
    {
        QTest::addColumn<bool>("gitError");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<NamingStyle>("naming");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("conflictButton"); // empty: no conflict banner
        QTest::newRow("git error") << true << false << false << NamingStyle::vimbo << QStringList{"gitError"} << "";
        QTest::newRow("conflict, friendly") << false << true << false << NamingStyle::vimbo
                                            << QStringList{"changes", "conflict"} << "Fix this";
        QTest::newRow("conflict, git") << false << true << false << NamingStyle::git
                                       << QStringList{"changes", "conflict"} << "Resolve conflicts";
        QTest::newRow("conflict, middle") << false << true << false << NamingStyle::both
                                          << QStringList{"changes", "conflict"}
                                          << text(Term::fixMixUp, NamingStyle::both);
        QTest::newRow("paused work") << false << false << true << NamingStyle::vimbo << QStringList{"pausedWork"}
                                     << "";
        QTest::newRow("all three") << true << true << true << NamingStyle::vimbo
                                   << QStringList{"changes", "gitError", "conflict", "pausedWork"} << "Fix this";
    }

    void statusBanners()
    {
        QFETCH(bool, gitError);
        QFETCH(bool, conflict);
        QFETCH(bool, paused);
        QFETCH(NamingStyle, naming);
        QFETCH(QStringList, shown);
        QFETCH(QString, conflictButton);

        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        // The stash has to come before the conflict, since git refuses to stash while files are
        // unmerged. Its message is the marker from GitService, which makes it count as work the
        // app has set aside.
        if (paused) {
            repo.write(QStringLiteral("notes.txt"), "set aside\n");
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                      QString::fromUtf16(GitService::kAutoStashMarker)});
        }
        if (conflict)
            repo.makeConflict();
        Screen screen(repo.path());
        screen.settings()->setNamingStyle(naming);
        screen.show();
        // The stash may be found later than the first status, so the row waits for it before
        // comparing banners.
        if (paused)
            QTRY_VERIFY_WITH_TIMEOUT(screen.watcher()->hasStashedWork(), TestSupport::gitWaitMs);
        // An empty reason keeps the banner's text the same whether or not an error is set, so the
        // text check below fits every row.
        if (gitError)
            screen.watcher()->showGitError(QString());
        ProjectBanners* banners = bannersOf(screen);
        QCOMPARE(banners->shownBanners(), shown);

        // The texts are the same at every level; only the conflict button follows it.
        QCOMPARE(banners->gitErrorBanner()->texts(), QStringList{QString()});
        QCOMPARE(banners->gitErrorBanner()->button()->text(), QStringLiteral("Try Again"));
        // The banner objects exist and have their texts even while hidden, which is why these
        // checks are not tied to the row's flags.
        QCOMPARE(banners->conflictBanner()->texts(),
                 (QStringList{"Some files need your attention",
                              "You and someone else changed the same files. Let\u2019s sort it out."}));
        QCOMPARE(banners->pausedWorkBanner()->texts(), QStringList{"You have paused work waiting to be restored"});
        QCOMPARE(banners->pausedWorkBanner()->button()->text(), QStringLiteral("Pick back up"));
        // Rows without a conflict have no visible button to click, so they end here.
        if (!conflictButton.isEmpty()) {
            QCOMPARE(banners->conflictBanner()->button()->text(), conflictButton);
            QTest::mouseClick(banners->conflictBanner()->button(), Qt::LeftButton);
            QVERIFY(screen.view->openSheet(ProjectSheet::conflict));
        }
    }

    // The level changes while the screen is open. The button pointer is fetched once and no
    // refresh is requested, so the existing button must change its own label.
    void conflictButtonFollowsTheLevel()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        repo.makeConflict();
        Screen screen(repo.path());
        screen.show();
        StyledButton* button = bannersOf(screen)->conflictBanner()->button();
        QCOMPARE(button->text(), QStringLiteral("Fix this"));
        screen.settings()->setNamingStyle(NamingStyle::git);
        QCOMPARE(button->text(), QStringLiteral("Resolve conflicts"));
    }

    void tryAgain()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        Screen screen(repo.path());
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        // The error is set directly on the watcher; the repository itself is healthy, so trying
        // again can succeed.
        screen.watcher()->showGitError(QStringLiteral("Couldn\u2019t read your project\u2019s history."));
        QCOMPARE(banners->shownBanners(), QStringList{"gitError"});
        QCOMPARE(banners->gitErrorBanner()->texts(),
                 QStringList{QStringLiteral("Couldn\u2019t read your project\u2019s history.")});

        QTest::mouseClick(banners->gitErrorBanner()->button(), Qt::LeftButton);
        QCOMPARE(banners->shownBanners(), QStringList{}); // at once, without a pause
        QVERIFY(!screen.watcher()->isPaused());
        screen.settle();
        // Checked again after the full refresh in settle(), which would bring the error back if
        // reading the repository had failed.
        QCOMPARE(screen.watcher()->gitError(), std::nullopt);
        QCOMPARE(banners->shownBanners(), QStringList{});
    }

    void pickBackUp()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        // Stashing this edit puts notes.txt back to "one", so the working folder is clean and
        // "pausedWork" is the only banner expected at first.
        repo.write(QStringLiteral("notes.txt"), "set aside\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  QString::fromUtf16(GitService::kAutoStashMarker)});
        Screen screen(repo.path());
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.watcher()->hasStashedWork(), TestSupport::gitWaitMs);
        ProjectBanners* banners = bannersOf(screen);
        QCOMPARE(banners->shownBanners(), QStringList{"pausedWork"});

        QTest::mouseClick(banners->pausedWorkBanner()->button(), Qt::LeftButton);
        // Restoring runs in the background; settle() waits for the watcher's pause to end and
        // refreshes before the file is read.
        screen.settle();
        QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("set aside\n"));
        // The restored edit is an unsaved change again, so one banner takes the place of the
        // other.
        QCOMPARE(banners->shownBanners(), QStringList{"changes"});
    }

    // The row needs a shared project, a branch that is neither main nor a release one, and no open
    // suggestion. Each hidden row breaks just one of these, so a failure points at the condition
    // that went wrong.
    void suggestChangeRow_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("openSuggestion");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shared, idea") << true << "idea/dark-mode" << false << true;
        QTest::newRow("shared, other branch") << true << "login-page" << false << true;
        QTest::newRow("shared, main") << true << "main" << false << false;
        QTest::newRow("shared, Edition") << true << "release/spring" << false << false;
        QTest::newRow("shared, idea, a suggestion open") << true << "idea/dark-mode" << true << false;
        QTest::newRow("not shared, idea") << false << "idea/dark-mode" << false << false;
    }

    void suggestChangeRow()
    {
        QFETCH(bool, synced);
        QFETCH(QString, branch);
        QFETCH(bool, openSuggestion);
        QFETCH(bool, shown);

        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        // The fixture already starts on main, so only the other names need a new branch.
        if (branch != QLatin1String("main"))
            repo.switchToNew(branch);
        // The remote address is given in the unshared row too, so what hides the row there is the
        // synced flag and not a missing address.
        Screen screen(repo.path(), synced, QStringLiteral("https://github.com/sam/garden.git"));
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        if (openSuggestion) {
            PullRequest open;
            open.number = 7;
            open.title = QStringLiteral("Dark mode");
            // Handed to the view directly, so no request to a code host is needed to have a
            // suggestion open.
            screen.view->setPullRequests({open});
        }
        QCOMPARE(banners->isSuggestChangeShown(), shown);
        if (!shown)
            return;
        SuggestChangeRow* row = banners->suggestChangeRow();
        QCOMPARE(row->text(), QStringLiteral("Suggest a change to the team"));
        QCOMPARE(row->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(screen.view->openSheet(ProjectSheet::createSuggestion));
        screen.view->openSheet(ProjectSheet::createSuggestion)->reject();
        // The first sheet must be gone before the keyboard is tried, or the check after Return
        // would find the old sheet and pass without a new one.
        QTRY_VERIFY(!screen.view->openSheet(ProjectSheet::createSuggestion));
        // By the keyboard: Return on the focused row opens the sheet too.
        row->window()->activateWindow();
        // A widget gets keyboard focus only in an active window, so setFocus() has to wait for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(row->window()));
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        QVERIFY(screen.view->openSheet(ProjectSheet::createSuggestion));

        // Back on the main version the row goes.
        screen.view->openSheet(ProjectSheet::createSuggestion)->reject();
        QCoro::waitFor(screen.watcher()->pauseAndWait());
        repo.switchTo(QStringLiteral("main"));
        screen.watcher()->resume();
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QVERIFY(!banners->isSuggestChangeShown());
    }

    void branchSwitchBanner()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        Screen screen(repo.path());
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        QCoro::waitFor(screen.watcher()->pauseAndWait());
        // Switched behind the app's back while the watcher is paused. The refresh after resume()
        // finds another branch than before, and that raises the notice.
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        screen.watcher()->resume();
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QCOMPARE(banners->shownBanners(), QStringList{"branchSwitch"});
        BranchSwitchBannerView* banner = banners->branchSwitchBanner();
        // Compared with the watcher's own notice, so the wording is not fixed here. The banner
        // check above makes sure there is a notice to dereference.
        QCOMPARE(banner->message(), *screen.watcher()->branchSwitchNotice());
        QCOMPARE(banner->dismissButton()->toolTip(), QStringLiteral("Dismiss"));
        QCOMPARE(banner->dismissButton()->cursor().shape(), Qt::ArrowCursor);

        QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
        // Dismissing clears the notice in the watcher, not just on the screen, so a later update
        // has nothing left to show.
        QCOMPARE(screen.watcher()->branchSwitchNotice(), std::nullopt);
        QCOMPARE(banners->shownBanners(), QStringList{});
    }

    void backupErrorBanner()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        Screen screen(repo.path());
        ProjectStore* store = screen.context().projectStore;
        // Replaces the fixture's project, which the store does not know, with one it holds. This
        // must come before show(), because the view is built from screen.project.
        screen.project = store->addProject(QStringLiteral("Garden Planner"), repo.path());
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        QCOMPARE(banners->shownBanners(), QStringList{});

        // Recorded in the store only: the screen's own copy has none.
        const QString reason = QStringLiteral("The cloud copy refused the upload because it has newer saves that "
                                              "this folder doesn't have yet. Get the latest first, then share again; your own saves stay "
                                              "safe here until then, and nothing in this folder is changed or lost "
                                              "while you sort it out.");
        store->setLastBackupError(screen.project.id, reason);
        // The banner follows the store at once; no watcher refresh lies in between.
        QCOMPARE(banners->shownBanners(), QStringList{"backupError"});
        BackupErrorBannerView* banner = banners->backupErrorBanner();
        QCOMPARE(banner->message(), reason);
        QVERIFY(banner->dismissButton()->toolTip().isEmpty());
        QCOMPARE(banner->dismissButton()->cursor().shape(), Qt::PointingHandCursor);

        // A long reason wraps: the banner grows, the buttons stay at the top.
        screen.view->resize(640, 650);
        QWidget* box = banners->findChild<QWidget*>(QStringLiteral("backupErrorBox"));
        // Layout settles some time after a resize or a new text. It is done when the box is as
        // tall as the banner and the banner is as tall as its present width asks for.
        const auto laidOut = [&] {
            return box->height() == banner->height() && banner->height() == banner->heightForWidth(banner->width());
        };
        store->setLastBackupError(screen.project.id, QStringLiteral("Failed."));
        QTRY_VERIFY_WITH_TIMEOUT(laidOut(), TestSupport::gitWaitMs);
        // The short text gives the reference values: the long one must make the banner taller
        // while the fix button keeps this top position.
        const int shortHeight = banner->height();
        const int fixTop = banner->fixButton()->y();
        store->setLastBackupError(screen.project.id, reason);
        // laidOut() may still hold for the old short text right after the change, so the wait also
        // asks for a greater height.
        QTRY_VERIFY_WITH_TIMEOUT(laidOut() && banner->height() > shortHeight, TestSupport::gitWaitMs);
        QCOMPARE(banner->fixButton()->y(), fixTop);
        // Every line of the reason shows, not just the first.
        auto* message = banner->findChild<TokenLabel*>(QStringLiteral("backupErrorMessage"));
        QVERIFY(message->shownLines().size() > 1);
        // A label cut to fewer lines would be lower than the height its width needs for the whole
        // text.
        QCOMPARE(message->height(), message->heightForWidth(message->width()));

        QTest::mouseClick(banner->fixButton(), Qt::LeftButton);
        QVERIFY(screen.view->openSheet(ProjectSheet::backup));
        screen.view->openSheet(ProjectSheet::backup)->reject();
        QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
        QCOMPARE(banners->shownBanners(), QStringList{});
        QCOMPARE(store->project(screen.project.id)->lastBackupError, std::nullopt);
        // A newly built store reads what was saved, so this shows that the dismissal was written
        // and not just changed in memory.
        QCOMPARE(ProjectStore().project(screen.project.id)->lastBackupError, std::nullopt);
    }

    void tidyUp_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("hide") << true;
        QTest::newRow("cancel") << false;
    }

    // Runs the question to both answers on a folder that mixes saved and new tool files with
    // staged work. Cancel must leave everything as it was; hiding must add one commit that leaves
    // the staged work out.
    void tidyUp()
    {
        QFETCH(bool, confirm);
        GitFixture repo;
        tidyRepository(repo);
        repo.write(QStringLiteral("build/app.o"), "rebuilt\n");          // saved, changed
        repo.write(QStringLiteral("server.log"), "more\n");              // saved, changed
        repo.write(QStringLiteral("build/extra.o"), "new\n");            // new
        repo.write(QStringLiteral("notes.txt"), "two\n");                // the person's own work, staged
        repo.git({QStringLiteral("add"), QStringLiteral("notes.txt")});
        const QString before = repo.head();

        Screen screen(repo.path());
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        ChangesBannerView* banner = banners->changesBanner();
        // The three are build/app.o, server.log and build/extra.o; notes.txt is left out.
        QCOMPARE(banner->toolMadeText(), QStringLiteral("3 of these look like files your tools made, not your work."));
        QTest::mouseClick(banner->findChild<StyledButton*>(QStringLiteral("hideToolMadeFiles")), Qt::LeftButton);
        Alert* alert = banners->tidyConfirmation();
        QVERIFY(alert);
        // Build files are app.o and extra.o, log files just server.log. Two of the three are
        // already saved, app.o and server.log, which gives the 2 in the warning.
        QCOMPARE(lines(alert->informativeText()),
                 (QStringList{"These look like files your tools made automatically, not your work:", "",
                              "\u2022  Build files (2)", "\u2022  Log files (1)", "",
                              "Heads up: 2 of these are currently saved with your project, so hiding them removes "
                              "them for everyone else who has this project too.",
                              "", "Hide all 3? Your own work won't be touched, and you can undo this any time."}));
        auto* hide = alert->findChild<StyledButton*>(QStringLiteral("hideFiles"));
        QCOMPARE(hide->text(), QStringLiteral("Hide 3 files"));

        QTest::mouseClick(confirm ? hide : alert->findChild<StyledButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        // Either answer closes the question, and tidyConfirmation() returns null once it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!banners->tidyConfirmation(), TestSupport::gitWaitMs);
        screen.settle();
        if (!confirm) {
            QCOMPARE(repo.head(), before);
            QVERIFY(!QFile::exists(repo.filePath(QStringLiteral(".gitignore"))));
            QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}),
                     QStringLiteral(" M build/app.o\nM  notes.txt\n M server.log\n?? build/extra.o"));
            return;
        }
        // The old head is the direct parent of the new one, so hiding made exactly one commit.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}), before);
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
                 QStringLiteral("Stopped saving files I don\u2019t need to keep"));
        // app.o and server.log are in the commit because it stops tracking them. extra.o was never
        // saved, so there is nothing to record for it.
        QCOMPARE(changedInHead(repo), (QStringList{".gitignore", "build/app.o", "server.log"}));
        QCOMPARE(repo.read(QStringLiteral(".gitignore")), QByteArray("build/\n*.log\n"));
        // The person's staged work is still staged, not saved.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("M  notes.txt"));
        // HEAD still has the first text although "two" is staged, so the commit took its own files
        // and not the whole index.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral("HEAD:notes.txt")}), QStringLiteral("one"));
        // Hiding takes the file out of git but leaves it on disk.
        QVERIFY(QFile::exists(repo.filePath(QStringLiteral("build/app.o"))));
        QCOMPARE(screen.watcher()->commitLog().first().message,
                 QStringLiteral("Stopped saving files I don\u2019t need to keep"));
        // The banner itself may stay because of notes.txt; only its line about tool-made files
        // goes.
        QCOMPARE(banner->toolMadeText(), QString());
    }

    // The question can be out of date by the time it is answered. Here its one file, the changed
    // log, is saved in the meantime, so the answer has to go by the present state and not by the
    // files listed when it opened.
    void tidyUpWithNothingLeft()
    {
        GitFixture repo;
        tidyRepository(repo);
        repo.write(QStringLiteral("server.log"), "more\n");
        Screen screen(repo.path());
        screen.show();
        ProjectBanners* banners = bannersOf(screen);
        // Opened by the call itself instead of a click, which also returns the alert to answer
        // later.
        Alert* alert = banners->askToTidyUp();
        // Saved while the question was open: nothing is left to hide, nothing runs.
        QCoro::waitFor(screen.watcher()->pauseAndWait());
        repo.commit(QStringLiteral("Saved the log"));
        screen.watcher()->resume();
        QCoro::waitFor(screen.watcher()->refreshStatus());
        const QString before = repo.head();
        QTest::mouseClick(alert->findChild<StyledButton*>(QStringLiteral("hideFiles")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!banners->tidyConfirmation(), TestSupport::gitWaitMs);
        // Hiding would pause the watcher while it works; no pause, an unchanged head and no
        // .gitignore together show that nothing ran.
        QVERIFY(!screen.watcher()->isPaused());
        QCOMPARE(repo.head(), before);
        QVERIFY(!QFile::exists(repo.filePath(QStringLiteral(".gitignore"))));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// at the end, after the class.
VK_WIDGET_TEST_MAIN(TestBanners)
#include "test_banners.moc"
