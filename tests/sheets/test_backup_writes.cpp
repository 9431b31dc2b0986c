// Writing the folder from the cloud's snapshot ("Get latest", "Delete My Work") with files in the way and git
// stopped part-way, against the HTTPS git server.
#include "BackupScene.h"
#include "monitoring/HistoryUpkeep.h"

using namespace BackupScene;

class BackupWritesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }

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
            row("index held by another program") << "held lock" << QStringLiteral("Your project is busy right now.");
            row("git stopped at its first write") << "stop 1" << stopped;
            row("git stopped at its second write") << "stop 2" << stopped;
            row("git stopped at its third write") << "stop 3" << stopped;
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
        if (fault == "held lock")
            scene.mine.write(QStringLiteral(".git/index.lock"), {});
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
            // The watcher's index refresh after the step holds the lock for a moment: look once it is done.
            QTRY_VERIFY_WITH_TIMEOUT(scene.objects.context().folderWatcher->upkeep().isIdle(), TestSupport::gitWaitMs);
            scene.mine.waitUntilGitIsDone();
            QCOMPARE(QFile::exists(scene.mine.filePath(QStringLiteral(".git/index.lock"))), fault == "held lock");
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

};

VK_WIDGET_TEST_MAIN(BackupWritesTest)
#include "test_backup_writes.moc"
