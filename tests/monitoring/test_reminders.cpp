/*
 * Tests the unsaved-file counts of MenuBarPoller and the notices of KelveReminderService against
 * real repositories and recorded notifications. A test builds repositories with GitFixture, wraps
 * them in Project values and either calls one pass directly or starts the loop and waits for its
 * effect. Notices are read back from a record shared by the whole process, so tests that look for
 * one use unique project names or ids and filter by identifier prefix. How often git ran is
 * counted from git's own trace events, switched on through an environment variable that has to be
 * unset again before other tests run git.
 */
#include "git/GitRunner.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/TreeChanges.h"
#include "platform/UserNotifications.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The creation time decides how old a project without a last kelve counts as, so tests of age
// rules pass a time in the past. The id is new on each call: two projects for one folder are still
// two entries in the maps.
Project makeProject(const QString& name, const QString& path, const QDateTime& reference)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = reference;
    return p;
}

// Notices carry project ids in this form, upper case and without braces. The comparison is exact,
// so another form would find nothing.
QString idText(const Project& p)
{
    return p.id.toString(QUuid::WithoutBraces).toUpper();
}

// The Notify calls this process made whose identifier hint starts with `identifierPrefix`.
QList<QJsonObject> recorded(const QString& identifierPrefix)
{
    // The record keeps growing over the whole run. Filtering by prefix is what keeps one test from
    // counting another's notices.
    QList<QJsonObject> found;
    for (const QJsonObject& n : TestEnv::notifications()) {
        const QString id = n.value(QStringLiteral("hints")).toObject().value(QLatin1String(UserNotificationCenter::identifierHint)).toString();
        if (id.startsWith(identifierPrefix))
            found.append(n);
    }
    return found;
}

// Waits until the server has recorded `count` notifications under the prefix.
QList<QJsonObject> waitForRecorded(const QString& prefix, int count)
{
    QList<QJsonObject> found;
    // After five seconds the shorter list is returned as it is. The wait itself fails no test;
    // that is left to the caller's checks.
    QDeadlineTimer deadline(5000);
    // qWait keeps the event loop going, so calls still on their way can be sent and answered
    // between two looks.
    while ((found = recorded(prefix)).size() < count && !deadline.hasExpired())
        QTest::qWait(50);
    return found;
}
}

class RemindersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_NOTIFY_LOG");
    }

    void statusText_data()
    {
        QTest::addColumn<int>("count");
        // The style travels as an int and is cast back to NamingStyle in the test.
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << int(NamingStyle::vimbo) << QStringLiteral("1 file changed");
        QTest::newRow("two") << 2 << int(NamingStyle::git) << QStringLiteral("2 files changed");
        QTest::newRow("none vimbo") << 0 << int(NamingStyle::vimbo) << QStringLiteral("All kelved");
        QTest::newRow("none both") << 0 << int(NamingStyle::both) << QStringLiteral("All kelved (all committed)");
        QTest::newRow("none git") << 0 << int(NamingStyle::git) << QStringLiteral("All committed");
        // -1 stands for a project the poller has never counted. It has to read the same as a count
        // of 0.
        QTest::newRow("unknown project") << -1 << int(NamingStyle::vimbo) << QStringLiteral("All kelved");
    }

    void statusText()
    {
        QFETCH(int, count);
        QFETCH(int, style);
        QFETCH(QString, expected);
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        // With a count of -1 the loop makes no file, and the poll below is left out as well.
        for (int i = 0; i < count; ++i)
            repo.write(QStringLiteral("new%1.txt").arg(i), "x");
        const Project p = makeProject(QStringLiteral("P"), repo.path(), QDateTime::currentDateTimeUtc());
        MenuBarPoller poller;
        if (count >= 0)
            QCoro::waitFor(poller.poll({p}, nullptr, nullptr));
        QCOMPARE(poller.statusText(p.id, NamingStyle(style)), expected);
    }

    // Counts for projects with and without changes, a deleted folder, a folder git refuses, and observers told
    // only when a count changed.
    void pollCounts()
    {
        GitFixture clean, changed, broken;
        clean.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        changed.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        // One tracked file edited and one new file make the expected count of 2. The space in the
        // second name would show if a path were split in two.
        changed.write(QStringLiteral("a.txt"), "changed");
        changed.write(QStringLiteral("b c.txt"), "new");
        broken.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        broken.write(QStringLiteral("new.txt"), "x");

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Project pClean = makeProject(QStringLiteral("Clean"), clean.path(), now);
        const Project pChanged = makeProject(QStringLiteral("Changed"), changed.path(), now);
        const Project pBroken = makeProject(QStringLiteral("Broken"), broken.path(), now);
        // No folder exists at this path. It has to count as 0 and not stop the pass for the
        // others.
        const Project pMissing = makeProject(QStringLiteral("Missing"), clean.path() + QStringLiteral("-gone"), now);

        MenuBarPoller poller;
        poller.setParallelism(2);
        QSignalSpy spy(&poller, &MenuBarPoller::projectStatusesChanged);
        QCoro::waitFor(poller.poll({pClean, pChanged, pBroken, pMissing}, nullptr, nullptr));
        // The default of -1 tells a project without an entry from one counted as 0, so these lines
        // also prove that the entry exists.
        QCOMPARE(poller.projectStatuses().value(pClean.id, -1), 0);
        QCOMPARE(poller.projectStatuses().value(pChanged.id, -1), 2);
        QCOMPARE(poller.projectStatuses().value(pBroken.id, -1), 1);
        QCOMPARE(poller.projectStatuses().value(pMissing.id, -1), 0);
        QVERIFY(poller.hasUnkelvedChanges());
        // Changed with 2 files and Broken with 1: this counts projects, not files.
        QCOMPARE(poller.unkelvedProjectCount(), 2);
        // One signal for the whole pass, although four entries were added.
        QCOMPARE(spy.count(), 1);

        // Same counts: no notification. A repository git can no longer read keeps its last count; a project
        // dropped from the list drops out of the map.
        QCoro::waitFor(poller.poll({pClean, pChanged, pBroken, pMissing}, nullptr, nullptr));
        QCOMPARE(spy.count(), 1);
        // Without HEAD git no longer takes the folder for a repository, so its status run fails
        // while the folder itself is still there. That makes it a different case from the missing
        // project.
        QVERIFY(QFile::rename(broken.filePath(QStringLiteral(".git/HEAD")), broken.filePath(QStringLiteral("HEAD.away"))));
        QCoro::waitFor(poller.poll({pBroken, pChanged}, nullptr, nullptr));
        QCOMPARE(poller.projectStatuses().value(pBroken.id, -1), 1);
        QVERIFY(!poller.projectStatuses().contains(pClean.id));
        // Broken and Changed kept their counts; the second signal comes from the entries of Clean
        // and Missing going away.
        QCOMPARE(spy.count(), 2);

        // A project seen for the first time with a failing git run counts 0.
        MenuBarPoller fresh;
        // A new poller has no earlier count to keep for the unreadable repository, unlike the one
        // above.
        QCoro::waitFor(fresh.poll({pBroken}, nullptr, nullptr));
        QCOMPARE(fresh.projectStatuses().value(pBroken.id, -1), 0);
        QVERIFY(!fresh.hasUnkelvedChanges());
    }

    // After a first count, a project nothing happened in keeps its count without running git; a change of any
    // kind (deep in the tree, in a folder made after the first count, the index, a branch) is counted at the next
    // pass, by one status run.
    void passSkipsUnchangedProjects_data()
    {
        // Both repositories start with one unsaved file, top.txt, so 1 is the count before any
        // step. Editing the deep file gives 2, staging leaves 1, and committing or excluding
        // top.txt gives 0.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("thenChange");
        QTest::addColumn<int>("expected");
        QTest::addRow("nothing") << QString() << QString() << 1;
        QTest::addRow("file deep in the tree") << QStringLiteral("echo edit >> sub/deep/a.txt") << QString() << 2;
        QTest::addRow("file removed") << QStringLiteral("rm sub/deep/a.txt") << QString() << 2;
        QTest::addRow("mode changed") << QStringLiteral("chmod +x sub/deep/a.txt") << QString() << 2;
        QTest::addRow("staged") << QStringLiteral("git add -A") << QString() << 1;
        QTest::addRow("committed") << QStringLiteral("git add -A && git commit -qm more") << QString() << 0;
        QTest::addRow("branch made") << QStringLiteral("git branch other") << QString() << 1;
        QTest::addRow("local exclude rule") << QStringLiteral("echo top.txt >> .git/info/exclude") << QString() << 0;
        // Git doesn't report empty folders, so the first step leaves the count at 1 and the file
        // made in the second raises it to 2. It is found only if the new folders came under watch
        // as well.
        QTest::addRow("new folders, then a file in them")
            << QStringLiteral("mkdir -p new/inner") << QStringLiteral("echo x > new/inner/b.txt") << 2;
        // The commit of the first step takes top.txt along, so the count falls to 0 before the
        // edit makes it 1.
        QTest::addRow("new folders, then a file edited in them")
            << QStringLiteral("mkdir -p new/inner && echo x > new/inner/b.txt && git add -A && git commit -qm b")
            << QStringLiteral("echo y >> new/inner/b.txt") << 1;
    }

    void passSkipsUnchangedProjects()
    {
        QFETCH(QString, change);
        QFETCH(QString, thenChange);
        QFETCH(int, expected);
        // The same content in both. Only busy is changed later; quiet shows that a project is left
        // alone while its neighbour is counted.
        GitFixture quiet, busy;
        for (GitFixture* repo : {&quiet, &busy}) {
            repo->sh(QStringLiteral("mkdir -p sub/deep && echo a > sub/deep/a.txt && git add -A && git commit -qm a "
                                    "&& git branch side && echo new > top.txt"));
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Project pQuiet = makeProject(QStringLiteral("Quiet"), quiet.path(), now);
        const Project pBusy = makeProject(QStringLiteral("Busy"), busy.path(), now);
        MenuBarPoller poller;
        QCoro::waitFor(poller.poll({pQuiet, pBusy}, nullptr, nullptr));
        QCOMPARE(poller.projectStatuses().value(pBusy.id, -1), 1);
        // The watches are set up beside the window: until a walk is back, and once after, a tree counts as changed.
        auto* changes = poller.findChild<TreeChanges*>();
        // The watcher is looked up as a child object of the poller, so this test depends on that
        // parent link.
        QVERIFY(changes);
        // Brings both trees to the state where a pass may skip them. A timeout in here returns
        // from the lambda only, and the test goes on to its next line.
        const auto settle = [&] {
            QTRY_VERIFY(!changes->isWalking(quiet.path()) && !changes->isWalking(busy.path()));
            QCoro::waitFor(poller.poll({pQuiet, pBusy}, nullptr, nullptr));
        };
        // Done before the first traced pass. Otherwise quiet could still count as changed and add
        // a second status run.
        settle();

        // Every git process started while the trace is set writes a start event to it.
        QTemporaryDir traces;
        // The trace lies outside both repositories, so writing it doesn't change a watched tree.
        const QString trace = traces.filePath(QStringLiteral("events"));
        // Started git processes, or only those running `status`.
        const auto gitStarts = [&](bool statusOnly) {
            QFile file(trace);
            // Git creates the file with its first event. No file therefore means no git process
            // was started, which is the expected result of an idle pass.
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            int count = 0;
            // The trace has one JSON object per line, and a start event lists the arguments.
            // Looking for "status" with its quotes matches a whole argument and not part of a
            // path.
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.contains("\"event\":\"start\"") && (!statusOnly || line.contains("\"status\"")))
                    ++count;
            return count;
        };
        // Git appends to an existing trace, so the old one is removed first. The variable is set
        // only around the poll, which keeps the fixture's own git commands out of the count.
        const auto pollTraced = [&](bool statusOnly) {
            QFile::remove(trace);
            qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
            QCoro::waitFor(poller.poll({pQuiet, pBusy}, nullptr, nullptr));
            qunsetenv("GIT_TRACE2_EVENT");
            return gitStarts(statusOnly);
        };
        // The row without any step skips this loop and goes straight to the checks of an idle
        // pass.
        for (const QString& step : {change, thenChange}) {
            if (step.isEmpty())
                continue;
            busy.sh(step);
            // Exactly one: busy is counted by a single run, and quiet by none.
            QCOMPARE(pollTraced(true), 1);
        }
        QCOMPARE(poller.projectStatuses().value(pBusy.id, -1), expected);
        QCOMPARE(poller.projectStatuses().value(pQuiet.id, -1), 1);
        // The steps may have led to new walks and watches. Once those are done, a pass has to
        // start no git process of any kind, not just no status.
        settle();
        QCOMPARE(pollTraced(false), 0);
        QCOMPARE(poller.projectStatuses().value(pBusy.id, -1), expected);
    }

    void durationText_data()
    {
        // Parts of a unit are dropped, not rounded: 2.5 hours are 9000 seconds and read as 2
        // hours, and 50 hours read as 2 days. Days start at exactly 24 hours.
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.5h") << 2.5 << QStringLiteral("2 hours");
        QTest::newRow("1h") << 1.0 << QStringLiteral("1 hour");
        QTest::newRow("23.9h") << 23.9 << QStringLiteral("23 hours");
        QTest::newRow("24h") << 24.0 << QStringLiteral("1 day");
        QTest::newRow("47.9h") << 47.9 << QStringLiteral("1 day");
        QTest::newRow("50h") << 50.0 << QStringLiteral("2 days");
    }

    void durationText()
    {
        QFETCH(double, hours);
        QFETCH(QString, expected);
        QCOMPARE(KelveReminderService::durationText(qint64(hours * 3600)), expected);
    }

    // The large-change rule with an injected clock: at least 10 files, at least 2 hours old, 4 hours between
    // notices, a fresh crossing after the count dropped notifies again at once; a missing folder never.
    void largeChangeRule()
    {
        QTemporaryDir dir;
        QDateTime now = QDateTime::currentDateTimeUtc();
        KelveReminderService service;
        // The service reads the time through a reference to now, so moving that variable moves its
        // clock. The variable is declared first and so outlives the service.
        service.setClock([&now] { return now; });
        // The markup characters show whether the name is escaped where it has to be.
        const QString name = TestEnv::uniqueName(QStringLiteral("Large <b>&"));
        // 7199 seconds is one second short of the two hours the rule asks for.
        Project p = makeProject(name, dir.path(), now.addSecs(-7199));
        // Old enough and, with 50 files, far over the limit, so the absent folder is the only
        // reason left for silence.
        Project missing = makeProject(TestEnv::uniqueName(QStringLiteral("Missing")), dir.path() + QStringLiteral("/no"), now.addSecs(-99999));
        const QString prefix = QStringLiteral("large-unkelved-") + name;

        service.checkLargeChanges({p, missing}, {{p.id, 10}, {missing.id, 50}});
        QVERIFY(service.lastLargeChangeNotified().isEmpty()); // too young
        // Now exactly 7200 seconds old: the limit itself counts as old enough.
        now = now.addSecs(1);
        service.checkLargeChanges({p}, {{p.id, 9}});
        QVERIFY(service.lastLargeChangeNotified().isEmpty()); // 9 files never
        service.checkLargeChanges({p, missing}, {{p.id, 10}, {missing.id, 50}});
        // The time noted is the injected one, and the four hours below are measured from it.
        QCOMPARE(service.lastLargeChangeNotified().value(p.id), now);
        QVERIFY(!service.lastLargeChangeNotified().contains(missing.id));

        // 14399 seconds after the first notice, one short of four hours. The next step of one
        // second reaches the limit exactly.
        now = now.addSecs(14399);
        service.checkLargeChanges({p}, {{p.id, 12}}); // within 4 hours: nothing
        now = now.addSecs(1);
        service.checkLargeChanges({p}, {{p.id, 12}}); // 4 hours later: again
        service.checkLargeChanges({p}, {{p.id, 3}});  // dropped below: forgotten
        QVERIFY(!service.lastLargeChangeNotified().contains(p.id));
        // The clock hasn't moved since the last notice. Only the entry forgotten on the line
        // before lets this one through.
        service.checkLargeChanges({p}, {{p.id, 11}}); // crossing again notifies at once

        // Notices are sent without waiting, so they are collected here: the ones for 10, 12 and 11
        // files. The call at 14399 seconds would show up as a fourth, or as a wrong text in the
        // third.
        const QList<QJsonObject> sent = waitForRecorded(prefix, 3);
        QCOMPARE(sent.size(), 3);
        const QJsonObject first = sent.first();
        QCOMPARE(first.value(QStringLiteral("summary")).toString(), QStringLiteral("Unsaved changes in “") + name + QStringLiteral("”"));
        // The server interprets markup, so the name is escaped in the body.
        QCOMPARE(first.value(QStringLiteral("body")).toString(),
                 (QStringLiteral("“") + name + QStringLiteral("” has 10 unsaved changes from 2 hours ago.")).toHtmlEscaped());
        QCOMPARE(first.value(QStringLiteral("hints")).toObject().value(QStringLiteral("sound-name")).toString(),
                 QStringLiteral("message-new-instant"));
        // One identifier per project name: later notices replace the earlier one.
        QCOMPARE(sent.at(1).value(QStringLiteral("replaces_id")).toInteger(), first.value(QStringLiteral("id")).toInteger());
        // The age runs from the project's creation, not from the last notice: 7200 plus 14400
        // seconds are 6 hours.
        QCOMPARE(sent.at(2).value(QStringLiteral("body")).toString(),
                 (QStringLiteral("“") + name + QStringLiteral("” has 11 unsaved changes from 6 hours ago.")).toHtmlEscaped());
    }

    // Reminders: none before the interval, one at it, the next only an interval later; a kelved project loses
    // its entry; the notice carries its identifier and project id.
    void reminderCheck()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        repo.write(QStringLiteral("a.txt"), "changed");
        QDateTime now = QDateTime::currentDateTimeUtc();
        KelveReminderService service;
        service.setClock([&now] { return now; });
        Project p = makeProject(TestEnv::uniqueName(QStringLiteral("Remind")), repo.path(), now);
        // Last kelved 3 hours and 59 minutes ago, one minute short of the interval of 4 hours
        // passed below.
        p.lastKelvedAt = now.addSecs(-(4 * 3600 - 60));

        QCoro::waitFor(service.checkForReminders({p}, 4));
        QVERIFY(service.lastNotified().isEmpty());
        // Exactly 4 hours now, and the limit itself is due.
        now = now.addSecs(60);
        QCoro::waitFor(service.checkForReminders({p}, 4));
        QCOMPARE(service.lastNotified().value(p.id), now);
        const QList<QJsonObject> sent = recorded(QStringLiteral("kelve-reminder-") + idText(p));
        QCOMPARE(sent.size(), 1); // the reminder waits for the server's answer
        QCOMPARE(sent.first().value(QStringLiteral("summary")).toString(), QStringLiteral("Time to kelve!"));
        QCOMPARE(sent.first().value(QStringLiteral("body")).toString(),
                 (QLatin1Char('"') + p.name + QStringLiteral("\" has unkelved changes. Give them a quick description and kelve your work.")).toHtmlEscaped());
        // The project id travels in the notice's own data, in the same form as in the identifier.
        QCOMPARE(sent.first().value(QStringLiteral("hints")).toObject().value(QLatin1String(UserNotificationCenter::userInfoHint))
                     .toObject().value(QStringLiteral("projectId")).toString(), idText(p));

        // Five hours since the last kelve but only one since the notice. The interval counts from
        // the notice, so nothing new is sent.
        now = now.addSecs(3600);
        QCoro::waitFor(service.checkForReminders({p}, 4));
        QCOMPARE(recorded(QStringLiteral("kelve-reminder-") + idText(p)).size(), 1);

        // The commit leaves nothing unsaved. The Project value still holds its old kelve time, so
        // it is the state of the folder that removes the entry.
        repo.commit(QStringLiteral("kelved"));
        QCoro::waitFor(service.checkForReminders({p}, 4));
        QVERIFY(!service.lastNotified().contains(p.id));
    }

    // The reminder loop: the first check one interval after start, stop ends it, start again begins afresh.
    void reminderLoopWithShortInterval()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        repo.write(QStringLiteral("new.txt"), "x");
        AppSettings settings;
        ProjectStore store;
        // A day old and never kelved, so the reminder is due at the first check.
        Project p = makeProject(TestEnv::uniqueName(QStringLiteral("Loop")), repo.path(),
                                QDateTime::currentDateTimeUtc().addDays(-1));
        store.setProjects({p});

        KelveReminderService service;
        service.setCheckInterval(std::chrono::milliseconds(300));
        // Attached before start(), so the change to running is counted as well.
        QSignalSpy running(&service, &KelveReminderService::isRunningChanged);
        service.start(&store, &settings);
        QVERIFY(service.isRunning());
        // No event loop has run since start(), so this proves that the start itself does no check.
        QVERIFY(service.lastNotified().isEmpty()); // nothing before the first interval
        QTRY_VERIFY_WITH_TIMEOUT(service.lastNotified().contains(p.id), 5000);
        QCOMPARE(recorded(QStringLiteral("kelve-reminder-") + idText(p)).size(), 1);

        service.stop();
        QVERIFY(!service.isRunning());
        service.stop(); // already stopped: no second notification
        // One signal for the start and one for the first stop.
        QCOMPARE(running.count(), 2);

        // Stopped: kelving and new changes are not looked at any more.
        repo.commit(QStringLiteral("kelved"));
        // stop() only asks the loop to end; a check may still be under way. Waiting for zero loops
        // makes sure the next line looks at a state nobody changes any more.
        QTRY_COMPARE_WITH_TIMEOUT(service.loopsRunning(), 0, TestSupport::gitWaitMs); // the stopped loop has ended
        QVERIFY(service.lastNotified().contains(p.id));
        // The folder was committed while the loop stood still. The entry goes only when a check
        // looks again, so its disappearance shows that the new loop works.
        service.start(&store, &settings);
        QTRY_VERIFY_WITH_TIMEOUT(!service.lastNotified().contains(p.id), 5000);
    }

    // The poll loop passes at once, again after each interval, reads the store afresh and hands the counts to
    // the large-change check only while that notice is switched on.
    void pollLoop()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        // Twelve files and a project a day old meet the large-change rule, so only the setting can
        // hold the notice back.
        for (int i = 0; i < 12; ++i)
            repo.write(QStringLiteral("n%1.txt").arg(i), "x");
        AppSettings settings;
        settings.setNotifyLargeUnkelvedChanges(false);
        ProjectStore store;
        const Project p = makeProject(TestEnv::uniqueName(QStringLiteral("Polled")), repo.path(),
                                      QDateTime::currentDateTimeUtc().addDays(-1));
        store.setProjects({p});
        KelveReminderService reminders;

        MenuBarPoller poller;
        poller.setPollInterval(std::chrono::milliseconds(200));
        poller.start(&store, &settings, &reminders);
        QTRY_COMPARE_WITH_TIMEOUT(poller.projectStatuses().value(p.id, -1), 12, 5000);
        QVERIFY(reminders.lastLargeChangeNotified().isEmpty());

        // The loop isn't restarted: a later pass has to read the new value by itself.
        settings.setNotifyLargeUnkelvedChanges(true);
        QTRY_VERIFY_WITH_TIMEOUT(reminders.lastLargeChangeNotified().contains(p.id), 5000);

        repo.commit(QStringLiteral("kelved"));
        QTRY_COMPARE_WITH_TIMEOUT(poller.projectStatuses().value(p.id, -1), 0, 5000);
        // Changed in the store alone. The poller was given a pointer to the store, not a list, so
        // the next pass sees it.
        store.setProjects({});
        QTRY_VERIFY_WITH_TIMEOUT(poller.projectStatuses().isEmpty(), 5000);
        QVERIFY(!poller.hasUnkelvedChanges());

        // Starting again leaves one loop that passes at once.
        store.setProjects({p});
        // With an hour between passes, an entry that appears within the five seconds below can
        // only come from the pass made at the start.
        poller.setPollInterval(std::chrono::hours(1));
        poller.start(&store, &settings, &reminders);
        poller.start(&store, &settings, &reminders);
        QTRY_VERIFY_WITH_TIMEOUT(poller.projectStatuses().contains(p.id), 5000);
    }

    // At start the open project's first page is read before any project is counted, and its count comes from the
    // watcher's own status read: one status run for it, one for the other project.
    void startLetsTheFirstPageGoFirst()
    {
        GitFixture open, other;
        open.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        open.write(QStringLiteral("new.txt"), "x");
        // Files older than the index, as in a folder worked in a while ago: no index refresh changes the tree.
        open.sh(QStringLiteral("t=@$(( $(date +%s) - 60 )); git ls-files -z | xargs -0 touch -d $t; touch -d $t new.txt; "
                               "git update-index -q --refresh"));
        other.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        other.write(QStringLiteral("b.txt"), "x");
        // Two files here and one in the open project, so the counts can't be mistaken for one
        // another.
        other.write(QStringLiteral("c.txt"), "x");
        AppSettings settings;
        settings.setNotifyLargeUnkelvedChanges(false);
        ProjectStore store;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Project pOpen = makeProject(TestEnv::uniqueName(QStringLiteral("Open")), open.path(), now);
        const Project pOther = makeProject(TestEnv::uniqueName(QStringLiteral("Other")), other.path(), now);
        store.setProjects({pOpen, pOther});
        KelveReminderService reminders;

        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        // Set before the watcher and the poller start, so their first git runs are in the trace
        // too.
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        // A failed check leaves the test early. The guard unsets the variable even then, so later
        // tests don't write to this trace.
        const auto untrace = qScopeGuard([] { qunsetenv("GIT_TRACE2_EVENT"); });
        FolderWatcher watcher;
        // Long intervals, here and for the poller, leave only the reads made at the start; a
        // repeated pass would spoil the counts of one run each.
        watcher.setIntervals(std::chrono::hours(1), std::chrono::hours(1));
        MenuBarPoller poller;
        poller.setPollInterval(std::chrono::hours(1));
        // Linked before either of them starts, so the poller knows about the watcher when its
        // first pass begins.
        poller.followWatcher(&watcher);
        watcher.startWatching(open.path());
        poller.start(&store, &settings, &reminders);
        QTRY_COMPARE_WITH_TIMEOUT(poller.projectStatuses().value(pOther.id, -1), 2, 5000);
        // Checked without a wait: the open project's count has to be there by the time the other
        // one's is.
        QCOMPARE(poller.projectStatuses().value(pOpen.id, -1), 1);
        // The trace is complete only when no git run is left.
        QTRY_COMPARE_WITH_TIMEOUT(GitService::runsInFlight(), 0, 5000);

        // The page's log and the status runs in the order they started, and each run's folder.
        QStringList order;
        QHash<QString, QString> statusSids; // run to what it counts
        QHash<QString, QString> folderOf;  // run to its work tree
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            // The session id ties together the events of one git process.
            const QString sid = event.value("sid").toString();
            // Git reports the work tree in an event of its own, apart from the start event, so
            // folders are matched to runs only after the loop. Canonical paths make a temporary
            // folder reached through a symbolic link compare equal.
            if (event.value("event").toString() == QLatin1String("def_repo"))
                folderOf.insert(sid, QFileInfo(event.value("worktree").toString()).canonicalFilePath());
            if (event.value("event").toString() != QLatin1String("start"))
                continue;
            QStringList argv;
            for (const QJsonValue& arg : event.value("argv").toArray())
                argv << arg.toString();
            // The first page is recognised by its arguments: a log with -z.
            if (argv.contains(QLatin1String("log")) && argv.contains(QLatin1String("-z")))
                order << QStringLiteral("page");
            // Only status runs that list every untracked file count here; a status run with other
            // arguments is passed over.
            if (argv.contains(QLatin1String("status")) && argv.contains(QLatin1String("--untracked-files=all"))) {
                order << sid;
                statusSids.insert(sid, {});
            }
        }
        // Turns runs into a number for each folder. A run without a known work tree is counted
        // under an empty path and affects neither check below.
        QHash<QString, int> statusRuns;
        for (auto it = statusSids.cbegin(); it != statusSids.cend(); ++it)
            ++statusRuns[folderOf.value(it.key())];
        const QString openPath = QFileInfo(open.path()).canonicalFilePath();
        const QString otherPath = QFileInfo(other.path()).canonicalFilePath();
        const qsizetype page = order.indexOf(QLatin1String("page"));
        // Finds the first status run of the other project. The "page" entries are no session ids,
        // so they have no folder and can't match.
        const auto otherStatus = std::find_if(order.cbegin(), order.cend(),
                                              [&](const QString& sid) { return folderOf.value(sid) == otherPath; });
        QVERIFY(page >= 0);
        QVERIFY(otherStatus != order.cend());
        // Positions in one list in start order: the page has to be started before the other
        // project is counted. On failure the message shows the whole order.
        QVERIFY2(page < otherStatus - order.cbegin(), qPrintable(order.join(u',')));
        QCOMPARE(statusRuns.value(otherPath), 1);
        // If the poller counted the open project itself as well as using the watcher's read, this
        // would be 2.
        QCOMPARE(statusRuns.value(openPath), 1);
    }

    // These calls are static and need no running service. Without a host given, the success notice
    // names GitHub.
    void backupNotices()
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("Backup"));
        KelveReminderService::notifyBackupFailed(name, QUuid::createUuid());
        KelveReminderService::notifyBackupSucceeded(name);
        KelveReminderService::notifyBackupSucceeded(name, KelveReminderService::BackupHost::Bitbucket);

        // The dash closes the name, so a project whose name merely begins the same isn't matched.
        const QList<QJsonObject> failed = waitForRecorded(QStringLiteral("backup-failed-") + name + QLatin1Char('-'), 1);
        QCOMPARE(failed.first().value(QStringLiteral("summary")).toString(), QStringLiteral("Backup didn’t go through"));
        QCOMPARE(failed.first().value(QStringLiteral("body")).toString(),
                 (QStringLiteral("Your last cloud backup for “") + name + QStringLiteral("” didn’t go through. Open VimboKelve to retry.")).toHtmlEscaped());

        const QList<QJsonObject> succeeded = waitForRecorded(QStringLiteral("backup-succeeded-") + name + QLatin1Char('-'), 2);
        QCOMPARE(succeeded.at(0).value(QStringLiteral("summary")).toString(), QStringLiteral("“") + name + QStringLiteral("” backed up to GitHub ✓"));
        QCOMPARE(succeeded.at(1).value(QStringLiteral("summary")).toString(), QStringLiteral("“") + name + QStringLiteral("” backed up to Bitbucket ✓"));
        const QJsonObject hints = succeeded.at(0).value(QStringLiteral("hints")).toObject();
        QVERIFY(hints.value(QStringLiteral("suppress-sound")).toBool());
        QCOMPARE(succeeded.at(0).value(QStringLiteral("body")).toString(), QString());
        // Backup notices never replace one another: the identifier ends in a time stamp.
        const QString identifier = hints.value(QLatin1String(UserNotificationCenter::identifierHint)).toString();
        bool ok = false;
        identifier.mid(QStringLiteral("backup-succeeded-").size() + name.size() + 1).toDouble(&ok);
        QVERIFY2(ok, qPrintable(identifier));
        // 0 means the notice replaces none, unlike the large-change notices, which reuse the
        // earlier id.
        QCOMPARE(succeeded.at(0).value(QStringLiteral("replaces_id")).toInteger(), 0);
    }
};

QTEST_MAIN(RemindersTest)
#include "test_reminders.moc"
