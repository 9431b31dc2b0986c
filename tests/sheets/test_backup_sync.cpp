// Getting the cloud's newer snapshots and settling a copy that went another way, through the backup sheet's
// sections and their questions, against the HTTPS git server.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "monitoring/WatcherPause.h"
#include "projects/Term.h"
#include "git/GitError.h"
#include "git/GitSync.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/BackupSync.h"
#include "support/ProgramScript.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace {

QString hostWithPort(TestEnv::Host host)
{
    return TestEnv::hostName(host) + QLatin1Char(':') + QString::number(TestEnv::httpsPort());
}

// A cloud copy on the server, a teammate's folder that pushes to it and the person's own clone, watched as the
// project "Site".
struct Scene {
    QString name = TestEnv::uniqueName(QStringLiteral("sync"));
    QString url = TestEnv::createHttpsRepo(name);
    GitFixture theirs;
    GitFixture mine{false};
    AppObjects objects;
    Project project;

    Scene()
    {
        theirs.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
        pushTheirs();
        mine.cloneFrom(url);
        objects.context().settings->setGithubToken(TestEnv::gitToken());
        project = watchedProject(objects.context(), mine);
        project.remoteURL = url;
        project.isSynced = true;
        objects.context().projectStore->setProjects({project});
    }

    void pushTheirs()
    {
        const TestEnv::ProcessResult pushed =
            theirs.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), url, QStringLiteral("HEAD:refs/heads/main")});
        QVERIFY2(pushed.ok(), pushed.err.constData());
    }
    // Both sides gain a snapshot the other lacks.
    void diverge()
    {
        theirs.commitFile(QStringLiteral("theirs.txt"), "theirs\n", QStringLiteral("Their work"));
        pushTheirs();
        mine.commitFile(QStringLiteral("mine.txt"), "mine\n", QStringLiteral("My work"));
    }
    QString serverHead() const
    {
        return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                             QStringLiteral("rev-parse"), QStringLiteral("main")})
                                     .out)
            .trimmed();
    }
    static inline const QString lateSnapshot = QStringLiteral("A teammate's late snapshot");
    // The server's repository gains a teammate's snapshot on main once, when the next push asks for its branches.
    void landTeammateSnapshotBeforeNextPush()
    {
        QVERIFY(writeProgram(TestEnv::httpsRepoFolder(name) + QStringLiteral("/hooks/vk-request"),
                             "[ \"$2\" = service=git-receive-pack ] && [ ! -e vk-landed ] || exit 0\n"
                             ": > vk-landed\n"
                             "export GIT_DIR=. GIT_AUTHOR_NAME=Teammate GIT_AUTHOR_EMAIL=teammate@example.com\n"
                             "export GIT_COMMITTER_NAME=Teammate GIT_COMMITTER_EMAIL=teammate@example.com\n"
                             "tip=$(git rev-parse refs/heads/main)\n"
                             "late=$(git commit-tree -p \"$tip\" -m \"" + lateSnapshot.toUtf8() + "\" \"$tip^{tree}\")\n"
                             "git update-ref refs/heads/main \"$late\" \"$tip\"\n"));
    }
    QString serverSubject() const
    {
        return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                             QStringLiteral("log"), QStringLiteral("-1"),
                                                                             QStringLiteral("--format=%s"), QStringLiteral("main")})
                                     .out)
            .trimmed();
    }
    void refuseEveryPush()
    {
        QVERIFY(writeProgram(TestEnv::httpsRepoFolder(name) + QStringLiteral("/hooks/pre-receive"),
                             "echo 'main is protected' >&2\nexit 1\n"));
    }
};

// The three sections in one window, as the sheet stacks them.
struct Sections {
    QWidget window;
    BackupStateModel model;
    BackupNewerChanges* newer;
    BackupUpToDate* upToDate;
    BackupDiverged* diverged;

    Sections(const AppContext& context, const Project& project)
    {
        auto* column = new QVBoxLayout(&window);
        newer = new BackupNewerChanges(context, project, &model);
        upToDate = new BackupUpToDate(context, project, &model);
        diverged = new BackupDiverged(context, project, &model);
        column->addWidget(newer);
        column->addWidget(upToDate);
        column->addWidget(diverged);
        window.resize(444, 500);
        window.show();
    }
    const BackupState& state() const { return model.state(); }
    bool waitIdle() const
    {
        return QTest::qWaitFor([this] { return !state().isPulling && !state().isRecovering; }, 60000);
    }
    // Opens the question of `choice` and answers it with the button named `answer`.
    void answer(StyledButton* choice, bool force, const QString& answer)
    {
        QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(force ? state().showForceConfirm : state().showResetConfirm);
        Alert* alert = force ? diverged->forceAlert() : diverged->resetAlert();
        QVERIFY(alert);
        QTRY_VERIFY_WITH_TIMEOUT(alert->isVisible(), TestSupport::gitWaitMs);
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == answer)
                button = b;
        QVERIFY2(button, qPrintable(answer));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!state().showForceConfirm && !state().showResetConfirm);
    }
};

QString rev(const GitFixture& repo, const QString& what)
{
    return repo.git({QStringLiteral("rev-parse"), what}).trimmed();
}

// The commit kept for `side` ("cloud", "local", "changes") of main, or empty; at most one is expected.
QString kept(const GitFixture& repo, const QString& side)
{
    const QString refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                   GitService::keptRefPrefix + QStringLiteral("*/") + side + QStringLiteral("/main")})
                             .trimmed();
    return refs.contains(u'\n') ? QStringLiteral("<more than one>") : refs;
}

// Every commit kept for `side`, sorted.
QStringList allKept(const GitFixture& repo, const QString& side)
{
    QStringList refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                 GitService::keptRefPrefix + QStringLiteral("*/") + side + QStringLiteral("/main")})
                           .split(u'\n', Qt::SkipEmptyParts);
    refs.sort();
    return refs;
}

} // namespace

class BackupSyncTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), hostWithPort(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), hostWithPort(TestEnv::Host::Bitbucket));
    }

    // The words of the cards and questions follow the host of the address; the count decides "change(s)".
    void words_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("overwrite");
        QTest::addColumn<QString>("explanation");
        const QString one = QString::fromUtf16(u"Someone (maybe you, from another device) shared 1 change that you "
                                               u"don’t have yet. Get the latest first, then share.");
        const QString three = QString::fromUtf16(u"Someone (maybe you, from another device) shared 3 changes that "
                                                 u"you don’t have yet. Get the latest first, then share.");
        QTest::newRow("github") << "https://" + hostWithPort(TestEnv::Host::GitHub) + "/ann/site.git" << 1
                                << "GitHub has newer changes" << QString::fromUtf16(u"Use GitHub’s version")
                                << "Overwrite GitHub" << one;
        QTest::newRow("bitbucket") << "git@" + TestEnv::hostName(TestEnv::Host::Bitbucket) + ":team/site.git" << 3
                                   << "Bitbucket has newer changes" << QString::fromUtf16(u"Use Bitbucket’s version")
                                   << "Overwrite Bitbucket" << three;
        QTest::newRow("other host") << "https://example.com/ann/site.git" << 3 << "Your cloud copy has newer changes"
                                    << QString::fromUtf16(u"Use the cloud’s version") << "Overwrite Cloud" << three;
        QTest::newRow("host only in the path")
            << "https://example.com/" + TestEnv::hostName(TestEnv::Host::GitHub) + "/site.git" << 1
            << "Your cloud copy has newer changes" << QString::fromUtf16(u"Use the cloud’s version")
            << "Overwrite Cloud" << one;
        QTest::newRow("no address") << "" << 1 << "Your cloud copy has newer changes"
                                    << QString::fromUtf16(u"Use the cloud’s version") << "Overwrite Cloud" << one;
    }
    void words()
    {
        QFETCH(QString, remote);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, choice);
        QFETCH(QString, overwrite);
        QFETCH(QString, explanation);
        AppObjects objects;
        Project project;
        project.name = QStringLiteral("Site");
        if (!remote.isEmpty())
            project.remoteURL = remote;
        Sections sections(objects.context(), project);
        sections.model.update([&](BackupState& s) {
            s.remoteBehind = count;
            s.isDiverged = true;
        });
        QCOMPARE(sections.newer->findChild<TokenLabel*>(QStringLiteral("newerChangesTitle"))->text(), title);
        QCOMPARE(sections.newer->findChild<TokenLabel*>(QStringLiteral("newerChangesText"))->text(), explanation);
        QCOMPARE(sections.diverged->useCloudButton()->accessibleName(), choice);

        QTest::mouseClick(sections.diverged->useMineButton(), Qt::LeftButton);
        Alert* alert = sections.diverged->forceAlert();
        QVERIFY(alert);
        QCOMPARE(alert->buttons().at(1)->text(), overwrite);
        const QString word = choice.mid(4, choice.size() - 4 - QStringLiteral("’s version").size());
        QVERIFY2(alert->informativeText().startsWith(QStringLiteral("This permanently replaces ") + word + QStringLiteral("’s")),
                 qPrintable(alert->informativeText()));
        // Cancel changes nothing but the question's flag; nothing ran without an address.
        const BackupState before = sections.state();
        QTest::keyClick(alert, Qt::Key_Escape);
        QVERIFY(!sections.state().showForceConfirm);
        BackupState expected = before;
        expected.showForceConfirm = false;
        QCOMPARE(sections.state(), expected);
        if (remote.isEmpty()) {
            // Without an address the choices do nothing at all.
            sections.diverged->useMyVersion();
            sections.diverged->useCloudVersion();
            sections.newer->getLatest();
            QCOMPARE(sections.state(), expected);
            QVERIFY(!objects.context().folderWatcher->isPaused());
        }
    }

    // Newer snapshots in the cloud come down as a fast-forward; the button is busy meanwhile.
    void getLatestFastForward()
    {
        Scene scene;
        scene.theirs.commitEmpty(QStringLiteral("Second"));
        scene.theirs.commitEmpty(QStringLiteral("Third"));
        scene.pushTheirs();
        Sections sections(scene.objects.context(), scene.project);
        sections.model.update([](BackupState& s) {
            s.remoteBehind = 2;
            s.errorMessage = QStringLiteral("an earlier failure");
        });
        QCOMPARE(sections.newer->getLatestButton()->text(), QStringLiteral("Get latest"));
        QTest::mouseClick(sections.newer->getLatestButton(), Qt::LeftButton);
        QVERIFY(sections.state().isPulling);
        QVERIFY(!sections.state().errorMessage);
        QVERIFY(!sections.newer->getLatestButton()->isEnabled());
        QVERIFY(sections.waitIdle());
        QCOMPARE(sections.state().remoteBehind, 0);
        QVERIFY(sections.state().pullComplete);
        QVERIFY(!sections.state().isDiverged);
        QCOMPARE(rev(scene.mine, QStringLiteral("HEAD")), scene.theirs.head());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }

    // A refused pull shows the diverged card and no sentence; another failure shows its sentence.
    void getLatestRefused_data()
    {
        QTest::addColumn<bool>("badAddress");
        QTest::newRow("histories apart") << false;
        QTest::newRow("address refused before git runs") << true;
    }
    void getLatestRefused()
    {
        QFETCH(bool, badAddress);
        Scene scene;
        scene.diverge();
        const QString before = scene.mine.head();
        if (badAddress)
            scene.project.remoteURL = QStringLiteral("-https://example.com/x.git");
        Sections sections(scene.objects.context(), scene.project);
        sections.model.update([](BackupState& s) { s.remoteBehind = 1; });
        sections.newer->getLatest();
        QVERIFY(sections.waitIdle());
        QCOMPARE(sections.state().isDiverged, !badAddress);
        QCOMPARE(sections.state().errorMessage,
                 badAddress ? std::optional<QString>(QStringLiteral("Invalid remote URL.")) : std::nullopt);
        QCOMPARE(sections.state().remoteBehind, 1);
        QVERIFY(!sections.state().pullComplete);
        QVERIFY(sections.newer->getLatestButton()->isEnabled());
        QCOMPARE(scene.mine.head(), before);
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }

    // Once the copies went apart the sheet gives one piece of advice, the diverged card's: after a refused pull
    // and after a refused overwrite, while the cloud copy still has snapshots this copy lacks.
    void oneCardOnceTheCopiesWentApart()
    {
        Scene scene;
        scene.diverge();
        BackupSheet sheet(scene.objects.context(), scene.project, BackupSheet::allSections());
        bool checked = false;
        sheet.checkRemote([&checked] { checked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(checked, TestSupport::gitWaitMs);
        QVERIFY(sheet.showsSection(QStringLiteral("newerChanges")));
        QVERIFY(!sheet.showsSection(QStringLiteral("diverged")));

        auto* newer = sheet.findChild<BackupNewerChanges*>();
        QVERIFY(newer);
        newer->getLatest();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isPulling, TestSupport::gitWaitMs);
        QVERIFY(sheet.state().isDiverged);
        QCOMPARE(sheet.state().remoteBehind, 1);
        QVERIFY(sheet.showsSection(QStringLiteral("diverged")));
        QVERIFY(!sheet.showsSection(QStringLiteral("newerChanges")));

        scene.theirs.commitEmpty(QStringLiteral("Pushed after the card showed"));
        scene.pushTheirs();
        sheet.findChild<BackupDiverged*>()->useMyVersion();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isRecovering, TestSupport::gitWaitMs);
        QVERIFY(sheet.state().errorMessage);
        QCOMPARE(sheet.state().remoteBehind, 2);
        QVERIFY(sheet.showsSection(QStringLiteral("diverged")));
        QVERIFY(!sheet.showsSection(QStringLiteral("newerChanges")));
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }

    // "Use my version" overwrites only what was fetched: it holds after the refused pull and fails once a teammate
    // pushed again, keeping that work; a second try after the new count goes through.
    void useMyVersionLease()
    {
        Scene scene;
        scene.diverge();
        Sections sections(scene.objects.context(), scene.project);
        sections.model.update([](BackupState& s) { s.remoteBehind = 1; });
        sections.newer->getLatest();
        QVERIFY(sections.waitIdle());
        QVERIFY(sections.state().isDiverged);

        scene.theirs.commitEmpty(QStringLiteral("Pushed after the look"));
        scene.pushTheirs();
        sections.answer(sections.diverged->useMineButton(), true, QStringLiteral("Overwrite GitHub"));
        QVERIFY(sections.state().isRecovering);
        QVERIFY(sections.diverged->findChild<QWidget*>(QStringLiteral("resolving"))->isVisible());
        QVERIFY(sections.waitIdle());
        QCOMPARE(scene.serverHead(), scene.theirs.head());
        QCOMPARE(sections.state().errorMessage,
                 std::optional<QString>(QString::fromUtf16(u"Couldn’t share to the cloud. The cloud copy has newer changes than yours.")));
        QVERIFY(sections.state().isDiverged);
        QCOMPARE(sections.state().remoteBehind, 2);
        QVERIFY(!sections.state().isComplete);
        QVERIFY(sections.diverged->useMineButton()->isVisible());
        QVERIFY(!scene.objects.context().projectStore->project(scene.project.id)->lastBackedUpAt);

        sections.answer(sections.diverged->useMineButton(), true, QStringLiteral("Overwrite GitHub"));
        QVERIFY(sections.waitIdle());
        QCOMPARE(scene.serverHead(), scene.mine.head());
        QVERIFY(!sections.state().errorMessage);
        QVERIFY(!sections.state().isDiverged);
        QVERIFY(sections.state().isComplete);
        QCOMPARE(sections.state().remoteBehind, 0);
        const std::optional<Project> stored = scene.objects.context().projectStore->project(scene.project.id);
        QVERIFY(stored->lastBackedUpAt);
        QVERIFY(stored->lastBackedUpAt->secsTo(QDateTime::currentDateTimeUtc()) < 60);
        QCOMPARE(stored->remoteURL, std::optional<QString>(scene.url));
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }

    // "Use my version" overwrites only the cloud tip the person was shown: the one a refused share of a fresh
    // clone (which never fetched) read, the opening check's, or none at all. A teammate's snapshot pushed after the
    // card showed is never wiped: the overwrite is refused and the cloud copy looked at again; the next try then
    // goes through and keeps the cloud's side under a private ref. The same holds when the teammate's snapshot
    // lands after the overwrite fetched the cloud's side, just before its push: the lease refuses it then.
    void overwriteLeasesOnTheTipShown_data()
    {
        QTest::addColumn<QString>("shownBy");
        QTest::addColumn<bool>("movesAfterFetch");
        QTest::newRow("refused share") << "share" << false;
        QTest::newRow("opening check") << "check" << false;
        QTest::newRow("nothing seen") << "none" << false;
        QTest::newRow("cloud moves after the fetch") << "check" << true;
    }
    void overwriteLeasesOnTheTipShown()
    {
        QFETCH(QString, shownBy);
        QFETCH(bool, movesAfterFetch);
        Scene scene;
        scene.diverge();
        // The person's own file, named like one of the cloud's: overwriting the cloud never touches the folder.
        scene.mine.write(QStringLiteral("theirs.txt"), "my own file\n");
        const QMap<QString, QByteArray> filesBefore = scene.mine.files();
        scene.objects.context().settings->setHasConfirmedSnapshotIdentity(true);
        BackupSheet sheet(scene.objects.context(), scene.project, BackupSheet::allSections());
        auto* card = sheet.findChild<BackupDiverged*>();
        QVERIFY(card);
        if (shownBy == "share") {
            sheet.backUp();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isBackingUp, TestSupport::gitWaitMs);
            QVERIFY(sheet.state().isDiverged);
        } else if (shownBy == "check") {
            bool checked = false;
            sheet.checkRemote([&checked] { checked = true; });
            QTRY_VERIFY_WITH_TIMEOUT(checked, TestSupport::gitWaitMs);
            QCOMPARE(sheet.state().remoteBehind, 1);
            sheet.model()->update([](BackupState& s) { s.isDiverged = true; });
        } else {
            sheet.model()->update([](BackupState& s) { s.isDiverged = true; });
        }
        QCOMPARE(sheet.state().cloudTip, shownBy == "none" ? QString() : scene.theirs.head());

        QString theirs;
        if (movesAfterFetch) {
            // Once, when the push asks for the cloud's branches: after the overwrite's own fetch.
            scene.landTeammateSnapshotBeforeNextPush();
        } else {
            scene.theirs.commitEmpty(QStringLiteral("Pushed after the card showed"));
            scene.pushTheirs();
            theirs = scene.theirs.head();
        }
        card->useMyVersion();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isRecovering, TestSupport::gitWaitMs);
        if (movesAfterFetch) {
            // The teammate's snapshot is still the cloud's newest: it was not pushed over.
            QCOMPARE(scene.serverSubject(), Scene::lateSnapshot);
            theirs = scene.serverHead();
        }
        QCOMPARE(scene.serverHead(), theirs);
        QCOMPARE(sheet.state().errorMessage,
                 std::optional<QString>(BackupSync::forcePushFailurePrefix
                                        + (shownBy == "none" ? GitService::unseenCloudSentence
                                                             : QString::fromUtf16(u"The cloud copy has newer changes than yours."))));
        QVERIFY(sheet.state().isDiverged && !sheet.state().isComplete);
        QCOMPARE(sheet.state().cloudTip, theirs);
        QCOMPARE(sheet.state().remoteBehind, 2);
        // Refused before the push, nothing was kept; refused by the lease, the cloud's side fetched for it stays.
        const QString shown = scene.theirs.head();
        QCOMPARE(allKept(scene.mine, QStringLiteral("cloud")), movesAfterFetch ? QStringList{shown} : QStringList{});

        card->useMyVersion();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isRecovering, TestSupport::gitWaitMs);
        QVERIFY2(sheet.state().isComplete, qPrintable(sheet.state().errorMessage.value_or(QString())));
        QCOMPARE(scene.serverHead(), scene.mine.head());
        QStringList keptNow = movesAfterFetch ? QStringList{shown, theirs} : QStringList{theirs};
        keptNow.sort();
        QCOMPARE(allKept(scene.mine, QStringLiteral("cloud")), keptNow);
        for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it) // beside the project's own metadata
            QCOMPARE(scene.mine.read(it.key()), it.value());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }

    // A server that refuses the push itself (a protected branch) is no diverged copy: its sentence shows and the
    // overwrite is no longer offered.
    void serverRefusal()
    {
        Scene scene;
        scene.diverge();
        Sections sections(scene.objects.context(), scene.project);
        const QString shown = scene.serverHead();
        sections.model.update([&](BackupState& s) {
            s.isDiverged = true;
            s.cloudTip = shown;
        });
        scene.refuseEveryPush();
        const QString before = scene.serverHead();
        sections.answer(sections.diverged->useMineButton(), true, QStringLiteral("Overwrite GitHub"));
        QVERIFY(sections.waitIdle());
        QCOMPARE(scene.serverHead(), before);
        QCOMPARE(sections.state().errorMessage,
                 std::optional<QString>(QString::fromUtf16(u"Couldn’t share to the cloud. The cloud copy refused these changes.")));
        QVERIFY(sections.state().isDiverged);
        QVERIFY(sections.state().forcePushRefused);
        QVERIFY(!sections.diverged->useMineButton()->isVisible());
        QVERIFY(sections.diverged->useCloudButton()->isVisible());
    }

    // "Get latest" (the cloud copy is ahead) and "Delete My Work" (the copies went apart, after the question)
    // write the folder from the cloud's snapshot, which adds b.txt, c.txt and theirs.txt; the reset also writes
    // a.txt back over the unsaved edit. A file of the person's that the snapshot would replace, or git stopped at
    // a write or before it moves the branch, leaves every byte of the folder, the index and HEAD as they were, and
    // the sentence says why; a stale index lock is no obstacle.
    void writingFromTheCloud_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sentence"); // after the failure prefix; empty when the step went through
        const QString stopped = GitError::killed().errorDescription();
        const QString inTheWay = GitError::fileInTheWay(QStringLiteral("theirs.txt")).errorDescription();
        for (const bool reset : {false, true}) {
            const char* flow = reset ? "delete my work: " : "get latest: ";
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow((QByteArray(flow) + name).constData()) << reset;
            };
            row("unsaved edit") << "" << "";
            row("untracked file the cloud also has") << "untracked" << inTheWay;
            row("ignored file the cloud lacks") << "ignored other" << "";
            row("ignored file the cloud also has") << "ignored" << inTheWay;
            row("ignored file with the cloud's bytes") << "ignored same" << "";
            row("stale index lock") << "stale lock" << "";
            row("git stopped at its first write") << "stop 1" << stopped;
            row("git stopped at its second write") << "stop 2" << stopped;
            row("git stopped before it moves the branch") << "stop ref" << stopped;
        }
    }
    void writingFromTheCloud()
    {
        QFETCH(bool, reset);
        QFETCH(QString, fault);
        QFETCH(QString, sentence);
        Scene scene;
        for (const char* name : {"b.txt", "c.txt", "theirs.txt"})
            scene.theirs.write(QString::fromLatin1(name), QByteArray(name) + " from the cloud\n");
        scene.theirs.commit(QStringLiteral("Their work"));
        scene.pushTheirs();
        if (reset)
            scene.mine.commitFile(QStringLiteral("mine.txt"), "mine\n", QStringLiteral("My work"));
        scene.mine.write(QStringLiteral("a.txt"), "local edit\n");
        if (fault.startsWith(QLatin1String("ignored")))
            scene.mine.append(QStringLiteral(".git/info/exclude"), fault == "ignored other" ? "local.cfg\n" : "theirs.txt\n");
        if (fault == "ignored other")
            scene.mine.write(QStringLiteral("local.cfg"), "my settings\n");
        if (fault == "untracked" || fault == "ignored")
            scene.mine.write(QStringLiteral("theirs.txt"), "my own file\n");
        if (fault.endsWith(QLatin1String(" same")))
            scene.mine.write(QStringLiteral("theirs.txt"), "theirs.txt from the cloud\n");
        const QByteArray step = reset ? " reset --hard" : " merge --ff-only";
        if (fault.startsWith(QLatin1String("stop ")) && fault != "stop ref")
            scene.mine.killGitAtWrite(step, fault.mid(5).toInt());
        if (fault == "stop ref")
            scene.mine.killGitBeforeRefUpdate(step);
        const QString mineBefore = scene.mine.head();
        const QMap<QString, QByteArray> filesBefore = scene.mine.files();
        const QString indexBefore = scene.mine.git({QStringLiteral("ls-files"), QStringLiteral("-s")});
        Sections sections(scene.objects.context(), scene.project);
        sections.model.update([&](BackupState& s) {
            s.isDiverged = reset;
            s.remoteBehind = 1;
        });
        if (fault == "stale lock") {
            scene.mine.write(QStringLiteral(".git/index.lock"), {});
            QFile lock(scene.mine.filePath(QStringLiteral(".git/index.lock")));
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
        }
        if (reset) {
            sections.answer(sections.diverged->useCloudButton(), false, QStringLiteral("Cancel"));
            QVERIFY(!sections.state().isRecovering);
            QCOMPARE(scene.mine.read(QStringLiteral("a.txt")), QByteArray("local edit\n"));
            sections.answer(sections.diverged->useCloudButton(), false, QStringLiteral("Delete My Work"));
        } else {
            sections.newer->getLatest();
        }
        QVERIFY(sections.waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
        if (!sentence.isEmpty()) {
            const QString prefix = reset ? QString::fromUtf16(u"Couldn’t reset to the cloud version. ") : QString();
            QVERIFY2(sections.state().errorMessage && sections.state().errorMessage->startsWith(prefix + sentence),
                     qPrintable(sections.state().errorMessage.value_or(QString())));
            QCOMPARE(sections.state().isDiverged, reset);
            QVERIFY(!sections.state().pullComplete);
            QCOMPARE(scene.mine.head(), mineBefore);
            QCOMPARE(scene.mine.files(), filesBefore);
            QCOMPARE(scene.mine.git({QStringLiteral("ls-files"), QStringLiteral("-s")}), indexBefore);
            return;
        }
        QVERIFY2(!sections.state().errorMessage, qPrintable(sections.state().errorMessage.value_or(QString())));
        QVERIFY(!sections.state().isDiverged);
        QVERIFY(sections.state().pullComplete);
        QCOMPARE(sections.state().remoteBehind, 0);
        QCOMPARE(scene.mine.head(), scene.theirs.head());
        for (const char* name : {"b.txt", "c.txt", "theirs.txt"})
            QCOMPARE(scene.mine.read(QString::fromLatin1(name)), QByteArray(name) + " from the cloud\n");
        if (fault == "ignored other")
            QCOMPARE(scene.mine.read(QStringLiteral("local.cfg")), QByteArray("my settings\n"));
        if (!reset) {
            QCOMPARE(scene.mine.read(QStringLiteral("a.txt")), QByteArray("local edit\n"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(reloadsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(scene.objects.context().folderWatcher->commitLog().first().fullHash, scene.theirs.head());
        QCOMPARE(scene.mine.read(QStringLiteral("a.txt")), QByteArray("one\n"));
        // The snapshot and the unsaved edit it dropped stay recoverable.
        QCOMPARE(kept(scene.mine, QStringLiteral("local")), mineBefore);
        const QString changes = kept(scene.mine, QStringLiteral("changes"));
        QCOMPARE(scene.mine.git({QStringLiteral("show"), changes + QStringLiteral(":a.txt")}), QStringLiteral("local edit"));
    }

    // A failed reset says so and leaves the work and both choices in place.
    void useCloudVersionFails()
    {
        Scene scene;
        scene.diverge();
        const QString before = scene.mine.head();
        scene.objects.context().settings->setGithubToken(QStringLiteral("wrong-token"));
        Sections sections(scene.objects.context(), scene.project);
        sections.model.update([](BackupState& s) { s.isDiverged = true; });
        sections.diverged->useCloudVersion();
        QVERIFY(sections.waitIdle());
        QCOMPARE(sections.state().errorMessage,
                 std::optional<QString>(QString::fromUtf16(u"Couldn’t reset to the cloud version. Couldn’t verify your identity with your cloud account.")));
        QVERIFY(sections.state().isDiverged);
        QVERIFY(sections.diverged->useMineButton()->isVisible());
        QCOMPARE(scene.mine.head(), before);
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
    }
};

VK_WIDGET_TEST_MAIN(BackupSyncTest)
#include "test_backup_sync.moc"
