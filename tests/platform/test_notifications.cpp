// Notifications posted together reach the recording notification server one after another, each once, in the
// order they were posted, and a repeated identifier replaces the notification it names.
#include "platform/UserNotifications.h"
#include "support/TestEnv.h"

#include <QJsonObject>
#include <QTest>

class NotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_NOTIFY_LOG");
    }

    void burstArrivesInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("a burst") << 12;
    }
    void burstArrivesInOrder()
    {
        QFETCH(int, count);
        // The prefix marks this run's notifications, since the server's record may hold others.
        const QString prefix = TestEnv::uniqueName(QStringLiteral("burst"));
        QStringList posted;
        // Indexes 0 to 5 get the identifier numbers 0, 1, 1, 3, 4, 4. The row with two has no
        // repeat; the row with twelve has four, at 2, 5, 8 and 11.
        for (int i = 0; i < count; ++i) {
            // Every third one repeats the identifier before it.
            const QString id = prefix + QLatin1Char('-') + QString::number(i % 3 == 2 ? i - 1 : i);
            posted << QStringLiteral("%1 #%2").arg(prefix).arg(i);
            UserNotificationCenter::shared().post({id, posted.last(), QString(), false, {}});
        }
        QStringList arrived;
        QHash<QString, uint> serverIds;
        QList<uint> replaces;
        // Polled until enough have arrived. Each poll reads the whole record again, so the lists
        // are cleared first or earlier entries would count twice.
        const auto collect = [&] {
            arrived.clear();
            replaces.clear();
            for (const QJsonObject& n : TestEnv::notifications()) {
                if (!n.value("summary").toString().startsWith(prefix + QLatin1Char(' ')))
                    continue;
                arrived << n.value("summary").toString();
                replaces << uint(n.value("replaces_id").toDouble());
                serverIds.insert(n.value("summary").toString(), uint(n.value("id").toDouble()));
            }
            return arrived.size() >= count;
        };
        // The condition is "at least count", so a surplus notification already recorded shows up
        // as a difference in the comparison below.
        QVERIFY(QTest::qWaitFor(collect, 20000));
        QCOMPARE(arrived, posted);
        // Entry 2 must carry the server's id for entry 1; entries that replace nothing carry 0.
        for (int i = 0; i < count; ++i)
            QCOMPARE(replaces[i], i % 3 == 2 ? serverIds.value(posted[i - 1]) : 0u);
    }
};

QTEST_GUILESS_MAIN(NotificationsTest)
#include "test_notifications.moc"
