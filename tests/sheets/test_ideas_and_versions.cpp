// The try-an-idea, mark-version and start-Edition sheets and the version tag popover, on real repositories.
#include "support/StoredSettings.h"
#include "support/WidgetTestMain.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "design/AppContext.h"
#include "design/StyledButton.h"
#include "git/GitStatus.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/branches/MarkVersionSheet.h"
#include "sheets/branches/StartEditionSheet.h"
#include "sheets/branches/TryIdeaSheet.h"
#include "git/GitError.h"
#include "sheets/branches/VersionTagPopover.h"
#include "design/AppObjects.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// The shared objects watching one fixture repository, as the project screen has them.
struct Setup {
    GitFixture repo;
    AppObjects objects;
    Project project;

    // Leaves one commit on main and a settled watcher, so a test starts with the lists already
    // loaded.
    Setup()
    {
        repo.commitFile(QStringLiteral("README.md"), "hello\n", QStringLiteral("First snapshot"));
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Garden Planner");
        project.path = repo.path();
        // Set before the watching starts, so that it does not begin with other values. An hour is
        // longer than a test takes, so that interval does not run out within one.
        watcher()->setIntervals(1h, 50ms);
        watcher()->startWatching(repo.path());
        settle();
    }
    // Stops the watching while the shared objects and the repository still exist; members are
    // destroyed after this body, repo last because it is declared first.
    ~Setup() { watcher()->stopWatching(); }
    AppContext& context() { return objects.context(); }
    FolderWatcher* watcher() { return objects.context().folderWatcher; }
    // Waits in an order that matters: first for the pause of a running action to end, then for
    // loads under way, and then it reads everything once more, so tags, Editions and branch can be
    // compared right after. A QTRY check that times out returns from this function only, so the
    // calling test still runs on, already marked as failed.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!watcher()->isPaused(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher()->isLoading() && !watcher()->isRefreshing() && !watcher()->isLoadingLists(), TestSupport::gitWaitMs);
        QCoro::waitFor(watcher()->refreshAll());
    }
    // Changes the repository while the watcher is paused: a status poll's index refresh holds the index lock and
    // would make the fixture's own git commands fail.
    void whilePaused(const std::function<void()>& change)
    {
        // Waits until the pause has taken hold, not just until it has been asked for; the change
        // may run only then.
        QCoro::waitFor(watcher()->pauseAndWait());
        change();
        // Has to come before settle(), which waits for the pause to end and would otherwise time
        // out.
        watcher()->resume();
        settle();
    }
    // Accepts whatever git can resolve, such as a hash or HEAD, and stores the full hash it stands
    // for. The message is the subject line alone, and the date is the present moment, not the
    // commit's; no test here compares it.
    CommitEntry entryFor(const QString& revision)
    {
        CommitEntry entry;
        entry.fullHash = repo.git({QStringLiteral("rev-parse"), revision});
        entry.id = entry.fullHash.left(7);
        entry.message = repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), revision});
        entry.date = QDateTime::currentDateTime();
        return entry;
    }
    // A missing tag is an answer here and not a failure, so the exit status is read through run().
    // The refs/tags/ prefix keeps a branch with the same name from counting.
    bool tagExists(const QString& name) const
    {
        return repo.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("refs/tags/") + name})
            .ok();
    }
};

// Searches at any depth by type and object name. A missing widget aborts the whole run, so callers
// use the result unchecked; tests that expect a widget to be absent call findChild() themselves.
template <typename T = QWidget>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child named %s", name);
    return found;
}

QLineEdit* field(QWidget* parent, const char* name) { return child<QLineEdit>(parent, name); }

// Waits until the sheet's action has ended and the watcher is free again.
template <typename Sheet>
void waitIdle(Sheet* sheet)
{
    // Looks at the sheet alone. A test that reads the watcher afterwards has to wait for it
    // separately, with settle() or a check of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
}

} // namespace

// Tests share no members: each builds its own Setup, with its own repository, and the stored
// settings are cleared before each one and each data row.
class IdeasAndVersionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }
    void init() { TestSupport::clearStoredSettings(); }

    // ---- trying an idea

    void triesAnIdeaFromTypedName_data()
    {
        // The first two columns are what gets typed; the last two are what git has to hold
        // afterwards, the message being the whole commit message.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("message");
        // The ends are trimmed before use. The message keeps the capitals and spaces within, while
        // the branch gets lower case and hyphens.
        QTest::newRow("spaces around") << "  New homepage layout \n" << "" << "idea/new-homepage-layout"
                                       << "Started exploring: New homepage layout";
        // No character here can go into a branch name, so the branch falls back to
        // idea/experiment; the message still quotes what was typed.
        QTest::newRow("punctuation only") << "?!… —" << "" << "idea/experiment" << "Started exploring: ?!… —";
        // Accented letters are kept, not replaced, and Ü is lower-cased to ü like any other
        // letter.
        QTest::newRow("accents") << "Café Übersicht" << "" << "idea/café-übersicht"
                                 << "Started exploring: Café Übersicht";
        // The reason follows as its own paragraph after one blank line, without the blank lines
        // and spaces around it.
        QTest::newRow("reason trimmed") << "Dark mode" << "\n\n  Users asked.  \n\n" << "idea/dark-mode"
                                        << "Started exploring: Dark mode\n\nUsers asked.";
        // A reason of nothing but whitespace counts as none, so no empty paragraph is left behind.
        QTest::newRow("blank reason") << "Dark mode" << "  \n " << "idea/dark-mode" << "Started exploring: Dark mode";
        // 60 letters, a space and b: the branch part stops after 50 characters, so ten letters and
        // the b fall away. The message is not shortened.
        QTest::newRow("long name") << QString(60, u'a') + QStringLiteral(" b") << ""
                                   << "idea/" + QString(50, u'a') << "Started exploring: " + QString(60, u'a') + " b";
    }

    void triesAnIdeaFromTypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QFETCH(QString, branch);
        QFETCH(QString, message);
        Setup s;
        // Taken before the start, to show later where the idea branched off.
        const QString start = s.repo.head();
        TryIdeaSheet sheet(s.context(), s.project);
        sheet.show();
        QVERIFY(!child(&sheet, "unsavedNotice")->isVisible());
        field(&sheet, "ideaName")->setText(typed);
        child<QPlainTextEdit>(&sheet, "ideaReason")->setPlainText(reason);
        QVERIFY(child(&sheet, "safeSpace")->isVisible());
        // Connected before the key press, so that the signal cannot be missed.
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::keyClick(&sheet, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, TestSupport::gitWaitMs);
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        s.settle();
        QCOMPARE(s.repo.currentBranch(), branch);
        QCOMPARE(s.repo.git({"log", "-1", "--format=%B"}).trimmed(), message);
        // The idea is one commit on top of the old head. The folder was clean, so that commit
        // carries the message and no file changes.
        QCOMPARE(s.repo.git({"rev-parse", "HEAD~1"}), start);
        QCOMPARE(s.watcher()->currentBranch(), branch);
        QVERIFY(!s.watcher()->hasStashedWork());
    }

    void blankNameStartsNothing()
    {
        Setup s;
        TryIdeaSheet sheet(s.context(), s.project);
        sheet.show();
        auto* start = child<StyledButton>(&sheet, "start");
        for (const QString& typed : {QString(), QStringLiteral("   \n\t")}) {
            field(&sheet, "ideaName")->setText(typed);
            QVERIFY(!start->isEnabled());
            QVERIFY(!child(&sheet, "safeSpace")->isVisible());
            // Called past the disabled button, so the method itself has to turn a blank name down.
            // isLoading() is read right after, before anything could have started and ended again.
            sheet.startExperiment();
            QVERIFY(!sheet.isLoading());
        }
        QCOMPARE(s.repo.currentBranch(), QString("main"));
    }

    // Unsaved work is put aside, the words say so at each level, and the paused-work banner's flag is up at once.
    void unsavedWorkIsPutAsideAsTheNoticeSays()
    {
        Setup s;
        // One untracked file and one changed tracked file, because they are put aside differently:
        // afterwards notes.txt has to be gone and README.md back at its committed text.
        s.repo.write("notes.txt", "draft\n");
        s.repo.append("README.md", "more\n");
        // The notice is checked right after show(), so the watcher has to know about the work by
        // then.
        QCoro::waitFor(s.watcher()->refreshStatus());
        TryIdeaSheet sheet(s.context(), s.project);
        sheet.show();
        QVERIFY(child(&sheet, "unsavedNotice")->isVisible());
        auto* title = child<QLabel>(&sheet, "noticeTitle");
        QCOMPARE(title->text(), QString("Your current changes will be put aside first"));
        // The sheet is already open, so its title has to follow the new level at once.
        s.context().settings->setNamingStyle(NamingStyle::git);
        QCOMPARE(title->text(), QString("Your uncommitted changes will be stashed first"));
        // The \b ties the match to the start of a word: "Kelved" would fail the test, while
        // "VimboKelve" would pass, since its K follows a letter.
        QVERIFY(!child<QLabel>(&sheet, "noticeDetail")
                     ->text()
                     .contains(QRegularExpression("\\bkelv", QRegularExpression::CaseInsensitiveOption)));

        field(&sheet, "ideaName")->setText("Big rewrite");
        QSignalSpy finished(&sheet, &QDialog::finished);
        child<StyledButton>(&sheet, "start")->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, TestSupport::gitWaitMs);
        // Read before settle() on purpose: the full refresh in there could raise the flag by
        // itself and hide that it came late.
        QVERIFY(s.watcher()->hasStashedWork());
        s.settle();
        QCOMPARE(s.repo.currentBranch(), QString("idea/big-rewrite"));
        QVERIFY(!QFileInfo::exists(s.repo.filePath("notes.txt")));
        QCOMPARE(s.repo.read("README.md"), QByteArray("hello\n"));
        // Git puts "On main: " before the stash message, which shows that the work was put aside
        // before the switch to the idea.
        QCOMPARE(s.repo.git({"stash", "list", "--format=%s"}), QString("On main: VimboKelve auto-stash"));
        // The idea sits directly on the first snapshot, so no commit was made to hold the unsaved
        // work.
        QCOMPARE(s.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), QString("First snapshot"));
    }

    // A start refused before the switch: the sheet stays open and says where the unsaved work waits.
    void failedStartStaysOpenWithTheSentence_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::newRow("clean") << false;
        QTest::newRow("work put aside") << true;
    }
    void failedStartStaysOpenWithTheSentence()
    {
        QFETCH(bool, dirty);
        Setup s;
        // "Dark mode" leads to the same branch name, so making the idea's branch is refused.
        s.repo.git({"branch", "idea/dark-mode"});
        if (dirty) {
            s.repo.write("notes.txt", "draft\n");
            QCoro::waitFor(s.watcher()->refreshStatus());
        }
        TryIdeaSheet sheet(s.context(), s.project);
        sheet.show();
        field(&sheet, "ideaName")->setText("Dark mode");
        child<StyledButton>(&sheet, "start")->click();
        // True as soon as click() returns. waitIdle() depends on that: if loading began later, it
        // could return before anything had run.
        QVERIFY(sheet.isLoading());
        QVERIFY(!child<StyledButton>(&sheet, "start")->isEnabled());
        waitIdle(&sheet);
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.errorMessage());
        QString sentence = QString::fromUtf16(u"Couldn’t start your experiment. That name is already taken.");
        // The work is put aside before the branch is made, and a refusal does not bring it back,
        // so the sentence gains a second part.
        if (dirty)
            sentence += QString::fromUtf16(
                u" Your unsaved changes are safe as paused work — choose “Pick back up” to bring them back.");
        QCOMPARE(*sheet.errorMessage(), sentence);
        QVERIFY(child(&sheet, "error")->isVisible());
        QVERIFY(child<StyledButton>(&sheet, "start")->isEnabled());
        // The sheet's loading and the watcher's pause end separately, so the pause gets its own
        // wait before the watcher's flag is compared.
        QTRY_VERIFY_WITH_TIMEOUT(!s.watcher()->isPaused(), TestSupport::gitWaitMs);
        QCOMPARE(s.repo.currentBranch(), QString("main"));
        QCOMPARE(s.watcher()->hasStashedWork(), dirty);
        QCOMPARE(s.repo.git({"stash", "list", "--format=%s"}), dirty ? QString("On main: VimboKelve auto-stash") : QString());
    }

    // git stopped once the idea is checked out: the sheet says that the project is on the new idea and how to
    // get back, and starts nothing more. Stopped while putting the work aside, before it made an entry: the
    // work becomes a snapshot instead and the idea starts.
    void stoppedMidStart_data()
    {
        // A row kills git in one of two ways: hook names a git hook that does it, killAt is the
        // piece of command line by which the monitor script picks its git. The started column is
        // the expected outcome, not a setting.
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("hook");
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("started");
        // Git runs post-checkout after the switch, so at the kill the project is already on the
        // idea's branch.
        QTest::newRow("switch stopped once made") << false << "post-checkout" << QString() << false;
        QTest::newRow("switch stopped, work paused") << true << "post-checkout" << QString() << false;
        QTest::newRow("stash stopped") << true << QString() << " stash push " << true;
    }

    void stoppedMidStart()
    {
        QFETCH(bool, dirty);
        QFETCH(QString, hook);
        QFETCH(QString, killAt);
        QFETCH(bool, started);
        Setup s;
        const QString start = s.repo.head();
        if (dirty) {
            s.repo.write("notes.txt", "draft\n");
            s.repo.append("README.md", "more\n");
            QCoro::waitFor(s.watcher()->refreshStatus());
        }
        // Git passes over a hook that is not executable, and the kill would then not happen.
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (!hook.isEmpty()) {
            // $PPID is the script's parent, the git that runs the hook. Signal 9 cannot be caught,
            // so that git gets no chance to clean up.
            s.repo.write(".git/hooks/" + hook, "#!/bin/sh\nkill -9 $PPID\n");
            QFile::setPermissions(s.repo.filePath(".git/hooks/" + hook), executable);
        }
        // The script reads its parent git from /proc, so this needs Linux. It leaves with 1 unless
        // that git works inside this repository and its command line contains killAt; the NULs
        // between arguments become spaces first, which lets " stash push " match whole words.
        // Otherwise it removes the setting and then kills the git. That order makes it strike
        // once: later commands find no monitor. The path and killAt stand between single quotes in
        // the script, so neither may contain one.
        if (!killAt.isEmpty()) {
            // The first git whose command line matches is killed when it asks the file-system monitor.
            // The person's own monitor (git asks none the folder names), which acts in this folder alone.
            s.repo.write(".git/kill.sh", "#!/bin/sh\ncase \"$(readlink /proc/$PPID/cwd)/\" in '" + s.repo.path().toUtf8()
                                             + "'/*) ;; *) exit 1 ;; esac\ntr '\\0' ' ' < /proc/$PPID/cmdline | grep -q -e '"
                                             + killAt.toUtf8()
                                             + "' || exit 1\ngit config --global --unset core.fsmonitor\nkill -9 $PPID\n");
            QFile::setPermissions(s.repo.filePath(".git/kill.sh"), executable);
            // Comes last, with the script in place and executable, because git commands from here
            // on may run it. The setting is global, so a git in another folder can reach the
            // script too.
            s.repo.git({"config", "--global", "core.fsmonitor", s.repo.filePath(".git/kill.sh")});
        }
        TryIdeaSheet sheet(s.context(), s.project);
        sheet.show();
        field(&sheet, "ideaName")->setText("Dark mode");
        QSignalSpy finished(&sheet, &QDialog::finished);
        child<StyledButton>(&sheet, "start")->click();
        // Both outcomes end the wait: an idea that starts closes the sheet, and one that is cut
        // short leaves it open with the loading over.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading() || finished.count() == 1, TestSupport::gitWaitMs);
        s.settle();
        // Holds for each row: even where the sheet reports trouble, the branch was made and
        // switched to.
        QCOMPARE(s.repo.currentBranch(), QStringLiteral("idea/dark-mode"));
        // Git holds this file while it writes the index, and later commands that write the index
        // would fail if a killed git had left it behind.
        QVERIFY(!QFile::exists(s.repo.filePath(".git/index.lock")));
        if (started) {
            QCOMPARE(finished.count(), 1);
            // From the tip down: the idea's own commit, the snapshot that holds the work, then the
            // old head at HEAD~2.
            QCOMPARE(s.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), QStringLiteral("Paused your work to try an idea"));
            QCOMPARE(s.repo.git({"rev-parse", "HEAD~2"}), start);
            return;
        }
        QCOMPARE(finished.count(), 0);
        // The expected text comes from the sheet's own function, so this checks which case and
        // which error are reported, not the wording.
        QCOMPARE(sheet.errorMessage(),
                 TryIdeaSheet::startedUnfinishedText(QStringLiteral("Dark mode"), GitError::killed().errorDescription(),
                                                     dirty, NamingStyle::vimbo));
        QVERIFY(child(&sheet, "error")->isVisible());
        // Unlike after a refused start, the button stays off, since the project is already on the
        // idea.
        QVERIFY(!child<StyledButton>(&sheet, "start")->isEnabled());
        QCOMPARE(s.watcher()->currentBranch(), QStringLiteral("idea/dark-mode"));
        QCOMPARE(s.watcher()->hasStashedWork(), dirty);
        if (dirty)
            QCOMPARE(s.repo.git({"stash", "list", "--format=%s"}), QStringLiteral("On main: VimboKelve auto-stash"));
    }

    // ---- marking a version

    void marksVersionAfterDottedAndHyphenatedTags()
    {
        Setup s;
        // A second commit follows, so the marked one is no longer HEAD; a tag placed on HEAD by
        // mistake would show below.
        const QString marked = s.repo.head();
        s.whilePaused([&] { s.repo.commitFile("b.txt", "b", "Second snapshot"); });
        // Dotted and hyphenated names count as one series: 1.2.4 is the highest, so the sheet
        // proposes v1.2.5 and previews its tag as v1-2-5.
        s.repo.tag("v1.2.3", "Made elsewhere");
        s.repo.tag("v1-2-4", "Marked here");
        s.settle();
        QList<CommitEntry> offered;
        // The callback collects what the sheet hands on. The list is declared before the sheet, so
        // it is still there whenever the callback runs.
        auto sheet = std::make_unique<MarkVersionSheet>(s.context(), s.project, s.entryFor(marked),
                                                        [&offered](const CommitEntry& e) { offered << e; });
        sheet->show();
        // 460 by 400 with its form, whatever room the success face would want.
        QCOMPARE(sheet->size(), QSize(460, 400));
        QCOMPARE(sheet->versionName(), QString("v1.2.5"));
        QCOMPARE(child<QLabel>(sheet.get(), "tagPreviewText")->text(), QString("v1-2-5"));
        QVERIFY(!child(sheet.get(), "useSuggestion")->isVisible());
        // One trailing space is enough to differ from the suggestion, because the text is compared
        // as typed; the link then puts the suggestion back.
        field(sheet.get(), "versionName")->setText("v1.2.5 ");
        QVERIFY(child(sheet.get(), "useSuggestion")->isVisible());
        child<QAbstractButton>(sheet.get(), "useSuggestion")->click();
        QCOMPARE(sheet->versionName(), QString("v1.2.5"));

        QTest::keyClick(sheet.get(), Qt::Key_Return);
        waitIdle(sheet.get());
        QVERIFY(sheet->isSuccess());
        QVERIFY(child(sheet.get(), "success")->isVisible());
        QCOMPARE(sheet->size(), QSize(460, 460));
        QCOMPARE(child<QLabel>(sheet.get(), "capsule")->text(), QString("v1-2-5"));
        QVERIFY(!child(sheet.get(), "successNote")->isVisible());
        // "tag" means an annotated tag with an object of its own; a lightweight one would answer
        // "commit".
        QCOMPARE(s.repo.git({"cat-file", "-t", "v1-2-5"}), QString("tag"));
        // ^{commit} follows the tag object to its commit; without it rev-parse would give the tag
        // object's own hash.
        QCOMPARE(s.repo.git({"rev-parse", "v1-2-5^{commit}"}), marked);
        // No note was typed, so the message is built from the version name with its dots, not from
        // the tag's hyphenated form.
        QCOMPARE(s.repo.git({"for-each-ref", "--format=%(contents:subject)", "refs/tags/v1-2-5"}),
                 QString("Version: v1.2.5"));

        // The reload brings the new tag; the next sheet proposes the version after it.
        s.settle();
        MarkVersionSheet next(s.context(), s.project, s.entryFor("HEAD"));
        QCOMPARE(next.versionName(), QString("v1.2.6"));

        // Only the main line exists: the offer shows and hands the marked entry on after the sheet closed.
        QVERIFY(child(sheet.get(), "editionOffer")->isVisible());
        child<QAbstractButton>(sheet.get(), "offerEdition")->click();
        QVERIFY(!sheet->isVisible());
        // Nothing has arrived when click() returns: the entry is handed on later from the event
        // loop, hence the wait that follows.
        QVERIFY(offered.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, TestSupport::gitWaitMs);
        QCOMPARE(offered.first().fullHash, marked);
    }

    void markVersionNoteFailureAndOffer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("tag");     // empty: the marking fails
        QTest::addColumn<QString>("message"); // the tag message, or the failure sentence
        // A typed note, trimmed, becomes the whole message. In the next row it is blank, and the
        // message falls back to "Version: " and the name.
        QTest::newRow("note") << "Launch Ready" << "  Homepage done\n" << "launch-ready" << "Homepage done";
        QTest::newRow("blank note") << "Launch Ready" << "   " << "launch-ready" << "Version: Launch Ready";
        // Nothing is left of the name once it is cleaned, and that counts as empty. An idea's name
        // would fall back to a default here; a version is refused.
        QTest::newRow("no letters") << "!!!" << "" << ""
                                    << "Couldn\u2019t mark that version. Version name cannot be empty.";
        // v1.0 is cleaned to v1-0, which the test has tagged beforehand: the clash is between tag
        // forms, not between typed names.
        QTest::newRow("exists") << "v1.0" << "" << ""
                                << "Couldn\u2019t mark that version. A version with that name already exists.";
    }

    void markVersionNoteFailureAndOffer()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(QString, tag);
        QFETCH(QString, message);
        Setup s;
        s.repo.tag("v1-0", "Existing");
        // The release/ prefix makes this branch an Edition. The settle() after it lets the watcher
        // list both the branch and the tag before the sheet is built.
        s.repo.git({"branch", "release/spring"});
        s.settle();
        // The callback does nothing but is passed all the same, so a missing callback cannot be
        // the reason that no offer shows.
        MarkVersionSheet sheet(s.context(), s.project, s.entryFor("HEAD"), [](const CommitEntry&) {});
        sheet.show();
        field(&sheet, "versionName")->setText(name);
        child<QPlainTextEdit>(&sheet, "versionNote")->setPlainText(note);
        sheet.markVersion();
        waitIdle(&sheet);
        if (tag.isEmpty()) {
            QVERIFY(!sheet.isSuccess());
            QVERIFY(sheet.errorMessage());
            QVERIFY(sheet.errorMessage()->startsWith(QString::fromUtf16(u"Couldn’t mark that version. ")));
            if (!message.isEmpty())
                QCOMPARE(*sheet.errorMessage(), message);
            QCOMPARE(sheet.versionName(), name);
            // A refused marking leaves the list of tags as it was.
            QCOMPARE(s.repo.git({"tag", "-l"}), QString("v1-0"));
            return;
        }
        QVERIFY(sheet.isSuccess());
        // The stored message ends in a newline of its own, hence the one added here.
        QCOMPARE(s.repo.git({"for-each-ref", "--format=%(contents)", "refs/tags/" + tag}), message + "\n");
        QCOMPARE(child(&sheet, "successNote")->isVisible(), !note.trimmed().isEmpty());
        // The main line and one Edition: no offer.
        QVERIFY(!child(&sheet, "editionOffer")->isVisible());
    }

    // ---- starting an Edition

    void startsEdition_data()
    {
        // switchAfter says whether the toggle stays on, fromOlder whether the sheet is given a
        // snapshot to start from.
        QTest::addColumn<bool>("switchAfter");
        QTest::addColumn<bool>("fromOlder");
        QTest::newRow("switch, current") << true << false;
        QTest::newRow("stay, current") << false << false;
        QTest::newRow("switch, from older") << true << true;
    }

    void startsEdition()
    {
        QFETCH(bool, switchAfter);
        QFETCH(bool, fromOlder);
        Setup s;
        const QString older = s.repo.head();
        s.whilePaused([&] { s.repo.commitFile("b.txt", "b", "Second snapshot"); });
        // Left empty for the rows that start from the current state; the sheet then has no
        // snapshotRow at all and the Edition begins at main's tip.
        std::optional<CommitEntry> from;
        if (fromOlder)
            from = s.entryFor(older);
        StartEditionSheet sheet(s.context(), s.project, from);
        sheet.show();
        QCOMPARE(sheet.findChild<QWidget*>("snapshotRow") != nullptr, fromOlder);
        field(&sheet, "editionName")->setText("  Launch Ready  ");
        QCOMPARE(sheet.branchPreview(), QString("release/launch-ready"));
        auto* toggle = child<QAbstractButton>(&sheet, "switchAfterCreate");
        QVERIFY(qobject_cast<VimboToggle*>(toggle)); // the kit's switch
        QVERIFY(toggle->isChecked());
        // The toggle starts switched on, so only the row that stays on main has to click it.
        if (!switchAfter)
            toggle->click();
        QTest::keyClick(&sheet, Qt::Key_Return);
        waitIdle(&sheet);
        QVERIFY(sheet.isSuccess());
        // The pill repeats the name exactly as typed, spaces included, while the description kept
        // in git's config below is trimmed.
        QCOMPARE(child<QLabel>(&sheet, "pillName")->text(), QString("  Launch Ready  "));
        QCOMPARE(child(&sheet, "nowWorking")->isVisible(), switchAfter);
        QVERIFY(!sheet.switchFailure());
        QVERIFY(!child(&sheet, "switchFailure")->isVisible());
        QCOMPARE(s.repo.currentBranch(), switchAfter ? QString("release/launch-ready") : QString("main"));
        // Staying or switching makes no difference to where the branch begins: at the snapshot
        // given, or else at main.
        QCOMPARE(s.repo.git({"rev-parse", "release/launch-ready"}), fromOlder ? older : s.repo.git({"rev-parse", "main"}));
        // The Edition's readable name and its status are kept in the repository's config, in the
        // section of its branch.
        QCOMPARE(s.repo.git({"config", "branch.release/launch-ready.description"}), QString("Launch Ready"));
        QCOMPARE(s.repo.git({"config", "branch.release/launch-ready.vimboStatus"}), QString("in_progress"));
    }

    // Made but not switched to: reported as started, with the reason, and the lists reload.
    void editionStartedButNotSwitchedTo()
    {
        Setup s;
        const QString older = s.repo.head();
        // README.md now differs between the two commits and gets an unsaved edit as well. Git
        // refuses a switch that would overwrite such an edit, so the branch can be made but not
        // switched to.
        s.whilePaused([&] { s.repo.commitFile("README.md", "newer\n", "Second snapshot"); });
        s.repo.write("README.md", "unsaved\n");
        StartEditionSheet sheet(s.context(), s.project, s.entryFor(older));
        sheet.show();
        field(&sheet, "editionName")->setText("Old line");
        child<StyledButton>(&sheet, "create")->click();
        waitIdle(&sheet);
        QVERIFY(sheet.isSuccess());
        QVERIFY(sheet.switchFailure());
        const QString prefix = QString::fromUtf16(u"Started, but couldn’t switch to it. ");
        QVERIFY(sheet.switchFailure()->startsWith(prefix));
        // Some reason has to follow the prefix, but its wording is left open.
        QVERIFY(sheet.switchFailure()->size() > prefix.size());
        QCOMPARE(child<QLabel>(&sheet, "switchFailure")->text(), *sheet.switchFailure());
        QVERIFY(child(&sheet, "switchFailure")->isVisible());
        QVERIFY(!child(&sheet, "nowWorking")->isVisible());
        QCOMPARE(s.repo.currentBranch(), QString("main"));
        // The refused switch must not have touched the unsaved text.
        QCOMPARE(s.repo.read("README.md"), QByteArray("unsaved\n"));
        // Waits without settle(), whose full refresh would load the new Edition anyway; the reload
        // has to come without the test asking for it.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(s.watcher()->editions().begin(), s.watcher()->editions().end(),
                                             [](const Edition& e) { return e.branchName == "release/old-line"; }),
                                 TestSupport::gitWaitMs);
    }

    void editionRefusals()
    {
        Setup s;
        s.repo.git({"branch", "release/launch"});
        StartEditionSheet sheet(s.context(), s.project);
        sheet.show();
        auto* create = child<StyledButton>(&sheet, "create");
        field(&sheet, "editionName")->setText("   ");
        QVERIFY(!create->isEnabled());
        QVERIFY(!child(&sheet, "branchPreview")->isVisible());
        field(&sheet, "editionName")->setText("!!!");
        // A blank name turns the button off, but "!!!" does not, although no branch name can be
        // made from it and no preview shows. Its refusal comes only from createEdition().
        QVERIFY(create->isEnabled());
        QVERIFY(!child(&sheet, "branchPreview")->isVisible());
        sheet.createEdition();
        waitIdle(&sheet);
        QCOMPARE(*sheet.errorMessage(), QString("Couldn\u2019t start that Edition. Edition name cannot be empty."));
        // Cleaned to release/launch, the branch made at the start. The new sentence has to replace
        // the one from the attempt before.
        field(&sheet, "editionName")->setText("Launch");
        sheet.createEdition();
        waitIdle(&sheet);
        QVERIFY(!sheet.isSuccess());
        QCOMPARE(*sheet.errorMessage(), QString::fromUtf16(u"Couldn’t start that Edition. That name is already taken."));
        QCOMPARE(s.repo.currentBranch(), QString("main"));
    }

    // ---- the version tag popover

    void popoverShowsTheMark_data()
    {
        QTest::addColumn<QString>("message"); // "none": no message
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << "none" << false;
        QTest::newRow("empty") << "" << false;
        // This is the message a version gets when it is marked without a note, so it would only
        // repeat the name. The next row begins with the same word but lacks the colon, and so
        // counts as a real note.
        QTest::newRow("made without a note") << "Version: v1.0" << false;
        QTest::newRow("no colon") << "Version 2 launch" << true;
    }

    void popoverShowsTheMark()
    {
        QFETCH(QString, message);
        QFETCH(bool, shown);
        Setup s;
        // Made up and not in the repository: the popover shows what it is handed. With no date
        // given, it has no tagDate widget either.
        VersionTag tag{"v1-0", "v1-0", "abc1234", std::nullopt,
                       message == "none" ? std::nullopt : std::optional<QString>(message)};
        VersionTagPopover popover(s.context(), s.project, tag);
        popover.show();
        QCOMPARE(popover.findChild<QWidget*>("tagMessage") != nullptr, shown);
        QVERIFY(!popover.findChild<QWidget*>("tagDate"));
        QCOMPARE(child<QLabel>(&popover, "tagName")->text(), QString("v1-0"));
    }

    // Follows one mark through a refused rename, a rename, a cancelled removal, a removal and a
    // second removal. Each part starts from what the one before left in the repository, so they
    // cannot be reordered.
    void popoverRenamesAndRemoves()
    {
        Setup s;
        const QString marked = s.repo.head();
        s.whilePaused([&] { s.repo.commitFile("b.txt", "b", "Second snapshot"); });
        // Verbatim cleanup stores the message exactly as given, final newline included, so the
        // comparison after the rename shows whether it was carried over whole. The tag sits on the
        // older commit, to tell it from HEAD.
        s.repo.git({"tag", "-a", "--cleanup=verbatim", "-m", "Launch\n\nEverything in.\n", "V1.0", marked});
        s.repo.tag("taken", "Other");
        s.settle();
        // The search result is used unchecked, so the settle() before it is needed to have the tag
        // in the list. The tag is copied, which keeps it independent of later reloads.
        const VersionTag tag = *std::find_if(s.watcher()->tags().begin(), s.watcher()->tags().end(),
                                             [](const VersionTag& t) { return t.name == "V1.0"; });
        auto popover = std::make_unique<VersionTagPopover>(s.context(), s.project, tag);
        QSignalSpy dismissed(popover.get(), &VersionTagPopover::dismissed);
        popover->show();
        QVERIFY(popover->findChild<QWidget*>("tagDate"));
        child<QAbstractButton>(popover.get(), "renameAction")->click();
        QCOMPARE(popover->face(), VersionTagPopover::Face::rename);
        QCOMPARE(field(popover.get(), "newName")->text(), QString("V1.0"));
        // Already a different cleaned form: preview and button at once.
        QCOMPARE(child<QLabel>(popover.get(), "renamePreviewText")->text(), QString("v1-0"));
        QVERIFY(child(popover.get(), "renamePreview")->isVisible());
        QVERIFY(child<StyledButton>(popover.get(), "rename")->isEnabled());

        // A name taken already: refused, both marks as they were.
        field(popover.get(), "newName")->setText("Taken");
        // "Taken" is cleaned to "taken", the other tag made above.
        popover->renameTag();
        waitIdle(popover.get());
        QCOMPARE(*popover->errorMessage(),
                 VersionTagPopover::renameFailurePrefix + "A version with that name already exists.");
        QVERIFY(s.tagExists("V1.0"));
        QCOMPARE(dismissed.count(), 0);
        child<QAbstractButton>(popover.get(), "cancelRename")->click();
        QCOMPARE(popover->face(), VersionTagPopover::Face::details);
        // Going back to the details also drops the sentence about the failed rename.
        QVERIFY(!popover->errorMessage());

        child<QAbstractButton>(popover.get(), "renameAction")->click();
        field(popover.get(), "newName")->setText("Launch Ready");
        child<QAbstractButton>(popover.get(), "rename")->click();
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, TestSupport::gitWaitMs);
        QVERIFY(!s.tagExists("V1.0"));
        // The new tag has to point to the commit that was marked, not to the present HEAD.
        QCOMPARE(s.repo.git({"rev-parse", "launch-ready^{commit}"}), marked);
        QCOMPARE(s.repo.git({"for-each-ref", "--format=%(contents)", "refs/tags/launch-ready"}),
                 QString("Launch\n\nEverything in.\n"));
        QVERIFY(!popover->isVisible());

        // Removing, confirmed: the mark goes; cancelled: nothing happens.
        s.settle();
        // Kept beyond the removal: the last part uses it to describe a tag that is no longer
        // there.
        const VersionTag renamed = *std::find_if(s.watcher()->tags().begin(), s.watcher()->tags().end(),
                                                 [](const VersionTag& t) { return t.name == "launch-ready"; });
        // Deletes the first popover. The earlier spy watched that one, so the new popover needs
        // its own.
        popover = std::make_unique<VersionTagPopover>(s.context(), s.project, renamed);
        QSignalSpy removed(popover.get(), &VersionTagPopover::dismissed);
        popover->show();
        child<QAbstractButton>(popover.get(), "removeAction")->click();
        QCOMPARE(popover->face(), VersionTagPopover::Face::confirmRemoval);
        QCOMPARE(child<QLabel>(popover.get(), "confirmMessage")->text(),
                 QString("This removes the \"launch-ready\" label. Your timeline and files won\u2019t be affected."));
        child<QAbstractButton>(popover.get(), "cancelRemoval")->click();
        QCOMPARE(popover->face(), VersionTagPopover::Face::details);
        QVERIFY(s.tagExists("launch-ready"));
        child<QAbstractButton>(popover.get(), "removeAction")->click();
        child<QAbstractButton>(popover.get(), "confirmRemove")->click();
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, TestSupport::gitWaitMs);
        QVERIFY(!s.tagExists("launch-ready"));

        // A mark already removed elsewhere: the sentence, and the popover stays.
        popover = std::make_unique<VersionTagPopover>(s.context(), s.project, renamed);
        QSignalSpy none(popover.get(), &VersionTagPopover::dismissed);
        popover->show();
        // Called directly, without the confirmation face, so the sentence has to appear on the
        // details face.
        popover->removeTag();
        waitIdle(popover.get());
        QVERIFY(popover->errorMessage()->startsWith(QString::fromUtf16(u"Couldn’t remove. ")));
        // Git starts its messages with "error: "; the sentence has to give the reason without that
        // prefix.
        QVERIFY(!popover->errorMessage()->contains("error: "));
        QVERIFY(child(popover.get(), "detailsError")->isVisible());
        QVERIFY(popover->isVisible());
        QCOMPARE(none.count(), 0);
    }
};

// The .moc include below brings in the meta-object code, which is needed here because the Q_OBJECT
// class is defined in a .cpp file.
VK_WIDGET_TEST_MAIN(IdeasAndVersionsTest)
#include "test_ideas_and_versions.moc"
#include "design/VimboToggle.h"
