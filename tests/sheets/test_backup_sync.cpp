// Getting the cloud's newer snapshots and settling a copy that went another way, through the backup sheet's
// sections and their questions, against the HTTPS git server.
#include "BackupScene.h"

using namespace BackupScene;

class BackupSyncTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }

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
