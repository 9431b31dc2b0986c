#include "FailOnWarnings.h"
#include "Waits.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {

QtMessageHandler g_testlibHandler = nullptr;

// Qt Test's own handler decides: an ignored message stays ignored, any other warning fails the test function.
void failingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The offscreen platform the tests draw on lacks some window features (size hints, raising); the desktop's
    // platform has them.
    const bool offscreenGap = message.startsWith(QLatin1String("This plugin does not support "));
    const QCoreApplication* app = QCoreApplication::instance();
    if (type == QtWarningMsg && app && QThread::currentThread() == app->thread() && !offscreenGap)
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption));
    g_testlibHandler(type, context, message);
}

} // namespace

namespace TestSupport {

int runFailingOnWarnings(QObject* test, int argc, char** argv)
{
    QTest::qInit(test, argc, argv); // installs Qt Test's message handler
    g_testlibHandler = qInstallMessageHandler(failingHandler);
    const int failures = QTest::qRun();
    // Work a test left under way (a git run and the coroutines awaiting it) comes back before the application
    // goes: a coroutine still waiting at exit is reported as a leak.
    for (int idle = 0; idle < 3 && TestSupport::waitUntilGitIsIdle();) {
        QTest::qWait(20);
        idle = GitService::runsInFlight() == 0 ? idle + 1 : 0;
    }
    qInstallMessageHandler(g_testlibHandler);
    QTest::qCleanup();
    return failures;
}

} // namespace TestSupport
