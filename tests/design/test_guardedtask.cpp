/*
 * Runs coroutine tasks through runGuarded and checks which callback fires: the value callback on
 * success, the text callback on an exception, and neither once the widget is deleted. valueAfter
 * and failAfter supply tasks with a known end after a timer delay. Their `ended` counter lets a
 * test wait for the task itself when no callback is expected to report back.
 */
#include "support/WidgetTestMain.h"
#include "design/GuardedTask.h"
#include "git/GitError.h"
#include "git/GitStatus.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QWidget>
#include <QtTest>
#include <qcoro/qcorotimer.h>

namespace {
// Both count their end in `ended` when given.
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, int* ended = nullptr)
{
    co_await QCoro::sleepFor(delay);
    if (ended)
        ++*ended;
    co_return value;
}

QCoro::Task<> failAfter(std::chrono::milliseconds delay, int* ended = nullptr)
{
    co_await QCoro::sleepFor(delay);
    // Counted before the throw; after it a failing task would never be counted.
    if (ended)
        ++*ended;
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
        QTRY_VERIFY_WITH_TIMEOUT(changed, TestSupport::gitWaitMs);
        QCOMPARE(*changed, 1);

        bool done = false;
        runGuarded(&widget, failAfter(std::chrono::milliseconds(1)), [&] { done = true; },
                   [&](const QString& text) { sentence = text; });
        QTRY_VERIFY_WITH_TIMEOUT(!sentence.isEmpty(), TestSupport::gitWaitMs);
        // The expected sentence is built from the same error the task throws, so the test is not
        // tied to its wording.
        QCOMPARE(sentence, userFacingMessage(std::make_exception_ptr(GitError::timeout())));
        QVERIFY(!done);
    }

    // Once the widget is gone neither callback runs, and the task still ends.
    void nothingRunsForAGoneWidget()
    {
        // On the heap so it can be deleted while both 50 ms tasks are still asleep.
        auto* widget = new QWidget;
        bool called = false;
        int ended = 0;
        runGuarded(widget, valueAfter(std::chrono::milliseconds(50), 7, &ended), [&](int) { called = true; },
                   [&](const QString&) { called = true; });
        runGuarded(widget, failAfter(std::chrono::milliseconds(50), &ended), [&] { called = true; },
                   [&](const QString&) { called = true; });
        delete widget;
        QTRY_COMPARE_WITH_TIMEOUT(ended, 2, TestSupport::gitWaitMs); // the guards look at the widget as each task ends
        // Checked only after `ended` has reached 2; any earlier, an unset flag would prove
        // nothing.
        QVERIFY(!called);
    }
};

VK_WIDGET_TEST_MAIN(GuardedTaskTest)
#include "test_guardedtask.moc"
