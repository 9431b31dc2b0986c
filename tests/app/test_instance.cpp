/*
 * Checks that a later copy of the program passes its argument to the copy already running and then
 * ends. Both tests first let a SingleInstance in this process claim the name, then send it an
 * argument, once through the real program binary and once through a D-Bus call built by hand. They
 * judge the result by the activated signal, which has to come exactly once and carry the text
 * unchanged.
 */
#include "support/WidgetTestMain.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// The program itself as the later launch; this test process holds the name as the running copy.
class InstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
    }

    void laterLaunchHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("received");
        // No argument at all must still raise the signal, with empty text.
        QTest::newRow("plain launch: show the window") << QStringList() << "";
        QTest::newRow("with a link") << QStringList{"vimbokelve://kelve/My%20Site?message=Fix+it"}
                                     << "vimbokelve://kelve/My%20Site?message=Fix+it";
        QTest::newRow("with a link of another scheme, handed over as it is")
            << QStringList{"https://example.com/"} << "https://example.com/";
    }

    void laterLaunchHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, received);
        SingleInstance running;
        QCOMPARE(running.claimOrHandOver(QString()), SingleInstance::Outcome::primary);
        // Attached before the later process starts, so that its signal can't be missed.
        QSignalSpy activated(&running, &SingleInstance::activated);

        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets a copy of this process's environment, bus settings included; only the Qt
        // platform is replaced, so it needs no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        later.setProcessEnvironment(env);
        QSignalSpy finished(&later, &QProcess::finished);
        later.start(QStringLiteral(VK_APP_BINARY), arguments);
        // The later launch waits for this process's answer, so the event loop runs meanwhile.
        if (!finished.wait(60000)) {
            later.kill();
            later.waitForFinished();
            QFAIL("the later launch did not end: it did not hand over");
        }
        // An exit code means something only after a normal exit, hence this order.
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), received);
    }

    // A second claim in the same session finds the name taken and hands over to the first.
    void secondClaimInProcess()
    {
        SingleInstance first;
        QCOMPARE(first.claimOrHandOver(QString()), SingleInstance::Outcome::primary);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        QDBusMessage call = QDBusMessage::createMethodCall(SingleInstance::serviceName, SingleInstance::objectPath,
                                                           SingleInstance::serviceName, "Activate");
        call << QStringLiteral("vimbokelve://dashboard");
        // Asynchronous because the answer comes from this same thread: a blocking call would stop
        // the event loop that has to produce the reply.
        QDBusPendingCall pending = other.asyncCall(call);
        QTRY_VERIFY(pending.isFinished());
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("vimbokelve://dashboard"));
        QDBusConnection::disconnectFromBus("other");
    }
};

VK_WIDGET_TEST_MAIN(InstanceTest)
#include "test_instance.moc"
