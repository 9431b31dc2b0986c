#include "support/WidgetTestMain.h"
#include "design/GuardedTask.h"
#include "git/GitError.h"
#include "git/GitStatus.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"

#include <QWidget>
#include <QtTest>
#include <qcoro/qcorotimer.h>

namespace {
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<> failAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw GitError::timeout();
}
}

class GuardedTaskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    // A real git read: its value reaches the living widget, a failure its sentence.
    void valueAndFailureReachTheWidget()
    {
        GitFixture repo;
        repo.write(QStringLiteral("a.txt"), "a");
        QWidget widget;
        std::optional<int> changed;
        QString sentence;
        runGuarded(&widget, GitService::status(repo.path()),
                   [&](RepoStatus status) { changed = int(status.changedFiles.size()); },
                   [&](const QString& text) { sentence = text; });
        QTRY_VERIFY_WITH_TIMEOUT(changed, 10000);
        QCOMPARE(*changed, 1);

        bool done = false;
        runGuarded(&widget, failAfter(std::chrono::milliseconds(1)), [&] { done = true; },
                   [&](const QString& text) { sentence = text; });
        QTRY_VERIFY(!sentence.isEmpty());
        QCOMPARE(sentence, userFacingMessage(std::make_exception_ptr(GitError::timeout())));
        QVERIFY(!done);
    }

    // Once the widget is gone neither callback runs, and the task still ends.
    void nothingRunsForAGoneWidget()
    {
        auto* widget = new QWidget;
        bool called = false;
        runGuarded(widget, valueAfter(std::chrono::milliseconds(50), 7), [&](int) { called = true; },
                   [&](const QString&) { called = true; });
        runGuarded(widget, failAfter(std::chrono::milliseconds(50)), [&] { called = true; },
                   [&](const QString&) { called = true; });
        delete widget;
        QTest::qWait(200);
        QVERIFY(!called);
    }
};

VK_WIDGET_TEST_MAIN(GuardedTaskTest)
#include "test_guardedtask.moc"
