// The timeline in a real window on the X display: what the screen shows after a change of the active row, whose
// rows below are moved on the screen or, in the lower half of the list, painted again, is what painting the list
// afresh gives, and so is what a page landing below the rows shows, which paints only the rows it changed; what a
// search shows at its first frame is what it shows once all of its rows are there; the active row's buttons are
// painted once in the hover's frame, and the row above it only when a shadow reaches it.
#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "design/Motion.h"
#include "screens/project/TimelineView.h"
#include "support/TestEnv.h"

#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {

// Nine days of snapshots, newest first: near the top an idea of two steps (its start with a description) beside
// main, kept; an auto-save, a tag, and a day header every four rows.
TimelineInputs history()
{
    TimelineInputs in;
    QList<CommitEntry> oldest;
    const QDateTime start(QDate(2024, 3, 4), QTime(9, 0));
    const auto add = [&](const QString& message, QList<QString> parents) {
        const int n = int(oldest.size());
        CommitEntry e;
        e.id = QString::number(0x1000000 + n, 16).right(7);
        e.fullHash = e.id + QStringLiteral("0123456789abcdef0123456789abcdef0");
        e.message = message;
        e.date = start.addDays(n / 4).addSecs(n % 4 * 3600);
        e.filesChanged = n % 3;
        e.parentHashes = std::move(parents);
        oldest.append(e);
        return e.id;
    };
    QString main = add(QStringLiteral("First page"), {});
    while (oldest.size() < 30)
        main = add(QStringLiteral("Price list %1").arg(oldest.size()), {main});
    QString idea = add(QStringLiteral("Started exploring: Night Menu"), {main});
    oldest.last().body = QStringLiteral("Darker colours for the menu after sunset, and a softer footer to go with it");
    for (int step = 1; step <= 2; ++step) {
        idea = add(QStringLiteral("Night menu step %1").arg(step), {idea});
        main = add(step == 2 ? QStringLiteral("Auto-saved before switching") : QStringLiteral("Fix typo %1").arg(step),
                   {main});
    }
    in.tags.append({QStringLiteral("v1.0"), QStringLiteral("v1.0"), main, {}, {}});
    main = add(QStringLiteral("Keep idea: Night Menu"), {main, idea});
    main = add(QStringLiteral("Menu colours"), {main});
    for (auto it = oldest.crbegin(); it != oldest.crend(); ++it)
        in.commitLog.append(*it);
    in.branches = {{QStringLiteral("main"), main}};
    in.currentBranch = QStringLiteral("main");
    return in;
}

// The project the timeline belongs to: no folder of its own, added before every snapshot.
Project windowProject()
{
    Project project;
    project.path = QStringLiteral("/tmp");
    project.createdAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    return project;
}

// The list's viewport as the X server shows it, once what is waiting to be painted is.
QImage shownOnScreen(TimelineView& view)
{
    QCoreApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
    const QWidget* viewport = view.list()->viewport();
    const QPoint at = viewport->mapTo(&view, QPoint());
    return view.windowHandle()
        ->screen()
        ->grabWindow(view.winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage();
}

// The timeline shown in a window of its own; false when the window did not show.
bool showInWindow(TimelineView& view)
{
    view.resize(700, 800);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// The timeline shown in a window with the history's rows; false when the window did not show.
bool showWithHistory(TimelineView& view)
{
    if (!showInWindow(view))
        return false;
    view.showInputs(history());
    QTest::qWait(100);
    return true;
}

// The number of pixels that differ between two pictures of one size, and the first line that holds one.
std::pair<int, int> differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    int firstLine = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++differing;
                firstLine = firstLine < 0 ? y : firstLine;
            }
    return {differing, firstLine};
}

// How `shown`, the list's viewport read from the X server, differs from the viewport painted afresh; empty when it
// does not.
QString differenceFromFresh(const TimelineView& view, const QImage& shown)
{
    const QImage fresh = view.list()->viewport()->grab().toImage().convertToFormat(shown.format());
    if (shown.isNull() || shown.size() != fresh.size())
        return QStringLiteral("the window was not read");
    const auto [differing, firstLine] = differingPixels(shown, fresh);
    return differing == 0 ? QString() : QStringLiteral("%1 pixels differ, from line %2").arg(differing).arg(firstLine);
}

// The first snapshot row shown whole in the viewport for which `wanted` holds.
int shownRow(const TimelineView& view, const std::function<bool(int)>& wanted)
{
    const QRect area = view.list()->viewport()->rect();
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const TimelineItem& item = view.model()->item(row);
        if (item.kind == TimelineItem::Kind::commit && area.contains(view.list()->visualRect(view.model()->index(row)))
            && wanted(row))
            return row;
    }
    return -1;
}

// Records the parts of a widget painted while it is watched.
class PaintedParts : public QObject {
public:
    explicit PaintedParts(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

class TimelineWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    // The rows below the active one move by what it grows, across a day header and the idea's lane; the window
    // is read from the X server right after each change's frame, during the motion and once it ended.
    void movedRowsMatchAFreshPaint_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("scrolled");
        QTest::newRow("motion") << false << 0;
        QTest::newRow("reduced motion") << true << 0;
        QTest::newRow("motion, scrolled") << false << 133;
        QTest::newRow("reduced motion, scrolled") << true << 133;
    }

    void movedRowsMatchAFreshPaint()
    {
        QFETCH(bool, reduceMotion);
        QFETCH(int, scrolled);
        Motion::setReduceMotionOverride(reduceMotion);
        const auto restore = qScopeGuard([] { Motion::setReduceMotionOverride(true); });
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showWithHistory(view));
        view.list()->verticalScrollBar()->setValue(scrolled);
        QCOMPARE(view.list()->verticalScrollBar()->value(), scrolled);

        const auto shownMatchesFresh = [&](const QString& when) {
            const QString difference = differenceFromFresh(view, shownOnScreen(view));
            QVERIFY2(difference.isEmpty(), qPrintable(when + QStringLiteral(": ") + difference));
        };
        // Right after the change's frame, a little into the motion, and once it ended.
        const auto followChange = [&](const QString& what) {
            shownMatchesFresh(what + QStringLiteral(", its frame"));
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(40);
            shownMatchesFresh(what + QStringLiteral(", moving"));
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(400);
            shownMatchesFresh(what + QStringLiteral(", at rest"));
        };
        shownMatchesFresh(QStringLiteral("before any hover"));
        if (QTest::currentTestFailed())
            return;

        // A row with a day header right below it, then the idea's start on its lane (a description and other
        // buttons: it grows by more), then none.
        const TimelineModel& model = *view.model();
        const int beforeDay = shownRow(view, [&](int row) {
            return row + 1 < model.rowCount() && model.item(row + 1).kind == TimelineItem::Kind::dateHeader
                && shownRow(view, [&](int below) { return below > row + 1; }) >= 0;
        });
        const int ideaStart = shownRow(view, [&](int row) {
            return model.item(row).commitKind() == CommitType::Kind::IdeaStarted;
        });
        QVERIFY2(beforeDay >= 0 && ideaStart >= 0, "the rows wanted are not shown");
        const int restEnd = view.list()->visualRect(model.index(model.rowCount() - 1)).bottom();
        view.setHoveredRow(beforeDay);
        QVERIFY(view.list()->visualRect(model.index(model.rowCount() - 1)).bottom() > restEnd); // the rows moved
        followChange(QStringLiteral("a row above a day header hovered"));
        if (QTest::currentTestFailed())
            return;
        const int grownBy = view.list()->visualRect(model.index(model.rowCount() - 1)).bottom() - restEnd;
        view.setHoveredRow(ideaStart);
        QVERIFY(view.list()->visualRect(model.index(model.rowCount() - 1)).bottom() - restEnd != grownBy);
        followChange(QStringLiteral("the idea's start hovered"));
        if (QTest::currentTestFailed())
            return;
        view.setHoveredRow(-1);
        QCOMPARE(view.list()->visualRect(model.index(model.rowCount() - 1)).bottom(), restEnd);
        followChange(QStringLiteral("left"));
    }

    // A row that becomes active grows: the rows below it, when they fill no more than the lower half of the
    // viewport, are painted again in the row's frame; higher up they are moved on the screen and only the row is
    // painted. Either way the window read from the X server is what a fresh paint gives.
    void rowsBelowPaintedInTheLowerHalf_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("lowerHalf");
        QTest::newRow("upper half, motion") << false << false;
        QTest::newRow("upper half, reduced motion") << true << false;
        QTest::newRow("lower half, motion") << false << true;
        QTest::newRow("lower half, reduced motion") << true << true;
    }

    void rowsBelowPaintedInTheLowerHalf()
    {
        QFETCH(bool, reduceMotion);
        QFETCH(bool, lowerHalf);
        Motion::setReduceMotionOverride(reduceMotion);
        const auto restore = qScopeGuard([] { Motion::setReduceMotionOverride(true); });
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showWithHistory(view));
        const TimelineModel& model = *view.model();
        QWidget* viewport = view.list()->viewport();
        const int half = viewport->height() / 2;
        // A save with saves below it in view, its bottom (where the rows below start) in the half wanted.
        const int row = shownRow(view, [&](int r) {
            const int bottom = view.list()->visualRect(model.index(r)).bottom() + 1;
            return model.item(r).commitKind() == CommitType::Kind::Regular && bottom < viewport->height() - 80
                && (lowerHalf ? bottom >= half + 20 : bottom < half - 20);
        });
        QVERIFY(row >= 0);
        const int restEnd = view.list()->visualRect(model.index(model.rowCount() - 1)).bottom();

        // Its activation by the window manager paints the whole list: it comes first.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        PaintedParts painted(viewport);
        view.setHoveredRow(row);
        QVERIFY(view.list()->visualRect(model.index(model.rowCount() - 1)).bottom() > restEnd); // the rows moved
        const QImage shown = shownOnScreen(view);
        const QRegion paintedForRow = painted.region;
        const QString difference = differenceFromFresh(view, shown);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QRect bottomLine(0, viewport->height() - 1, viewport->width(), 1);
        QVERIFY2(paintedForRow.intersects(bottomLine) == lowerHalf,
                 qPrintable(QStringLiteral("painted down to line %1 of %2")
                                .arg(paintedForRow.boundingRect().bottom())
                                .arg(viewport->height())));
    }

    // The pointer's first move over a row shows in the frame painted as the event is handled, a step into the
    // motion, not a tick of the animation timer later; the motion then goes on to the look at rest.
    void hoverShowsInTheEventsFrame_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void hoverShowsInTheEventsFrame()
    {
        QFETCH(bool, reduceMotion);
        Motion::setReduceMotionOverride(reduceMotion);
        const auto restore = qScopeGuard([] { Motion::setReduceMotionOverride(true); });
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showWithHistory(view));
        const TimelineModel& model = *view.model();
        const int row = shownRow(view, [&](int r) { return model.item(r).commitKind() == CommitType::Kind::Regular; });
        QVERIFY(row >= 0);
        const QRect rect = view.list()->visualRect(model.index(row));
        QWidget* viewport = view.list()->viewport();
        const auto shownIsFresh = [&](const char* when) {
            const QImage shown = shownOnScreen(view);
            QVERIFY2(shown == viewport->grab().toImage().convertToFormat(shown.format()), when);
        };

        QMouseEvent move(QEvent::MouseMove, rect.center(), viewport->mapToGlobal(rect.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QCOMPARE(view.hoveredRow(), row);
        // No timer has run: the frame shows the step the event set.
        const qreal firstStep = view.hoverProgress(model.item(row).row().id);
        const qreal firstDot = view.hoverProgress(model.item(row).row().id, true);
        shownIsFresh("the event's frame");
        if (reduceMotion) {
            QCOMPARE(firstStep, 1.0);
            QCOMPARE(firstDot, 1.0);
            return;
        }
        QVERIFY2(firstStep > 0 && firstStep < 1, qPrintable(QString::number(firstStep)));
        QVERIFY2(firstDot > 0 && firstDot < 1, qPrintable(QString::number(firstDot)));
        QTRY_COMPARE(view.hoverProgress(model.item(row).row().id), 1.0);
        QTRY_COMPARE(view.hoverProgress(model.item(row).row().id, true), 1.0);
        shownIsFresh("at rest");
    }

    // The row's buttons and the hotspots over its chips show with the pointer's first move and are painted once in
    // its frame, with the rows (a widget shown has its place painted from the window down otherwise, a second time);
    // the row above is painted again only where the row's shadow reaches it (an idea's); the window shows what a
    // fresh paint gives.
    void hoverButtonsPaintedOnceInTheFrame_data()
    {
        QTest::addColumn<CommitType::Kind>("kind");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("a save") << CommitType::Kind::Regular << false;
        QTest::newRow("an auto-save with a version") << CommitType::Kind::AutoSave << true;
        QTest::newRow("the idea's start") << CommitType::Kind::IdeaStarted << false;
    }

    void hoverButtonsPaintedOnceInTheFrame()
    {
        QFETCH(CommitType::Kind, kind);
        QFETCH(bool, tagged);
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showWithHistory(view));
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const TimelineModel& model = *view.model();
        // A row of the kind wanted, the row above it in view.
        const int row = shownRow(view, [&](int r) {
            return model.item(r).commitKind() == kind && model.item(r).tags().isEmpty() != tagged
                && shownRow(view, [&](int above) { return above == r - 1; }) >= 0;
        });
        QVERIFY(row >= 0);
        const bool shadowAbove = kind == CommitType::Kind::IdeaStarted;
        QVERIFY(view.hoverButtons().isEmpty());
        QWidget* viewport = view.list()->viewport();
        shownOnScreen(view); // what was waiting to be painted
        const QRect above = view.list()->visualRect(model.index(row - 1));
        PaintedParts paintedRows(viewport);

        // On the row's message, where no button shows.
        const QPoint at = view.list()->visualRect(model.index(row)).topLeft() + QPoint(viewport->width() / 2, 12);
        QCursor::setPos(viewport->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QCOMPARE(view.hoveredRow(), row);
        const QList<QAbstractButton*> buttons = view.hoverButtons();
        QVERIFY(!buttons.isEmpty());
        QCOMPARE(buttons.last()->objectName().startsWith(QStringLiteral("tag:")), tagged);
        std::vector<std::unique_ptr<PaintedParts>> paintedButtons;
        for (QAbstractButton* button : buttons)
            paintedButtons.push_back(std::make_unique<PaintedParts>(button));
        // What the event loop does next: the events posted, the frame's among them, in their order.
        QCoreApplication::sendPostedEvents();
        const QImage shown = shownOnScreen(view);

        for (qsizetype i = 0; i < buttons.size(); ++i)
            QVERIFY2(paintedButtons[i]->paints == 1, qPrintable(QStringLiteral("%1 painted %2 times")
                                                                    .arg(buttons[i]->objectName())
                                                                    .arg(paintedButtons[i]->paints)));
        QVERIFY2(paintedRows.region.intersects(above) == shadowAbove,
                 qPrintable(QStringLiteral("painted from line %1, the row above ends at %2")
                                .arg(paintedRows.region.boundingRect().top())
                                .arg(above.bottom())));
        const QString difference = differenceFromFresh(view, shown);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A page of earlier snapshots lands below the rows shown, "Load earlier saves" in view: the window shows what
    // painting the list afresh gives, and the rows above the page, which stand where they stood, are not painted
    // again, unless the page brings a lane more (every row's text moves right). An idea's steps run on a lane beside
    // main's saves, through the last rows shown into the page, or within the page.
    void aPageRepaintsTheRowsBelowIt_data()
    {
        QTest::addColumn<int>("ideaFrom");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("repaintsAll");
        QTest::newRow("at rest") << 44 << false << false << false;
        QTest::newRow("a row above hovered") << 44 << true << false << false;
        QTest::newRow("searching") << 44 << false << true << false;
        QTest::newRow("a lane more") << 56 << false << false << true;
    }

    void aPageRepaintsTheRowsBelowIt()
    {
        QFETCH(int, ideaFrom);
        QFETCH(bool, hovered);
        QFETCH(bool, searching);
        QFETCH(bool, repaintsAll);
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showInWindow(view));
        // Newest first: main's saves, and every other one of the eight from `ideaFrom` on an idea's step, forked
        // from the save after them and kept into main four saves before them. The first page holds 48.
        QList<CommitEntry> log;
        const QDateTime newest(QDate(2024, 6, 1), QTime(18, 0));
        const int forkedFrom = ideaFrom + 8;
        const auto isIdea = [&](int n) { return n >= ideaFrom && n < forkedFrom && n % 2 == 0; };
        for (int n = 0; n < 80; ++n) {
            CommitEntry e;
            e.id = QString::number(0x3000000 + n, 16).right(7);
            e.fullHash = e.id + QStringLiteral("0123456789abcdef0123456789abcdef0");
            e.message = isIdea(n) ? QStringLiteral("Night menu step %1").arg(n) : QStringLiteral("Save %1").arg(n);
            e.date = newest.addSecs(-qint64(n) * 5 * 3600);
            log.append(e);
        }
        for (int n = 0; n + 1 < log.size(); ++n) {
            int parent = n + 1;
            while (parent < forkedFrom && isIdea(parent) != isIdea(n))
                ++parent;
            log[n].parentHashes = {log[parent].id};
        }
        log[ideaFrom - 4].parentHashes.append(log[ideaFrom].id);
        log[ideaFrom - 4].message = QStringLiteral("Keep idea: Night Menu");
        TimelineInputs in;
        in.commitLog = log.mid(0, 48);
        in.hasMoreCommits = true;
        in.branches = {{QStringLiteral("main"), log.first().id}};
        in.currentBranch = QStringLiteral("main");
        view.showInputs(in);
        if (searching)
            view.setSearchText(QStringLiteral("save"));
        QTRY_VERIFY(!view.model()->isFinishing());
        QTest::qWait(100);
        QScrollBar* bar = view.list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const TimelineModel& model = *view.model();
        if (hovered) {
            const int row =
                shownRow(view, [&](int r) { return model.item(r).commitKind() == CommitType::Kind::Regular; });
            QVERIFY(row >= 0);
            view.setHoveredRow(row);
            QTRY_COMPARE(view.hoverProgress(model.item(row).row().id), 1.0);
        }
        QWidget* viewport = view.list()->viewport();
        QTest::qWait(100);
        const int topRow = shownRow(view, [](int) { return true; });
        QVERIFY(topRow >= 0);
        const QRect topRowRect = view.list()->visualRect(model.index(topRow));
        const int scrolled = bar->value();
        const int rowsBefore = model.rowCount();

        PaintedParts painted(viewport);
        view.model()->insertLogEntries(log, 48, int(log.size()) - 48);
        QVERIFY(model.rowCount() > rowsBefore);
        QVERIFY2(model.appendedRows(), "the page was not added below the rows");
        QCOMPARE(bar->value(), scrolled);
        const QImage shown = shownOnScreen(view);
        const QRegion paintedForPage = painted.region;
        const QString difference = differenceFromFresh(view, shown);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(!paintedForPage.isEmpty(), "the page was not painted");
        QVERIFY2(paintedForPage.intersects(topRowRect) == repaintsAll,
                 qPrintable(QStringLiteral("painted from line %1").arg(paintedForPage.boundingRect().top())));
    }

    // A search typed over a long history shows at its first frame the rows it shows once all of its rows are
    // there (those below come in the turns after it, and the scroll range grows to them), scrolled or not.
    void searchShowsItsRowsAtTheFirstFrame_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::newRow("at the top") << 0;
        QTest::newRow("scrolled") << 4000;
    }

    void searchShowsItsRowsAtTheFirstFrame()
    {
        QFETCH(int, scrolled);
        AppContext context;
        TimelineView view(context, windowProject());
        QVERIFY(showInWindow(view));
        TimelineInputs in;
        const QDateTime newest(QDate(2024, 6, 1), QTime(18, 0));
        for (int n = 0; n < 400; ++n) {
            CommitEntry e;
            e.id = QString::number(0x2000000 + n, 16).right(7);
            e.fullHash = e.id + QStringLiteral("0123456789abcdef0123456789abcdef0");
            e.message = n % 4 == 1 ? QStringLiteral("Auto-saved before switching") : QStringLiteral("Save %1").arg(n);
            e.date = newest.addSecs(-qint64(n) * 5 * 3600);
            if (n > 0)
                in.commitLog.last().parentHashes = {e.id};
            in.commitLog.append(e);
        }
        in.branches = {{QStringLiteral("main"), in.commitLog.first().id}};
        in.currentBranch = QStringLiteral("main");
        view.showInputs(in);
        view.setSearchOpen(true);
        QTest::qWait(100);
        view.list()->verticalScrollBar()->setValue(scrolled);
        QCOMPARE(view.list()->verticalScrollBar()->value(), scrolled);

        view.setSearchText(QStringLiteral("save"));
        QVERIFY(view.model()->isFinishing());
        const int rangeAtOnce = view.list()->verticalScrollBar()->maximum();
        const QImage first = shownOnScreen(view);
        QTRY_VERIFY(!view.model()->isFinishing());
        QVERIFY(view.list()->verticalScrollBar()->maximum() > rangeAtOnce);
        QCOMPARE(view.list()->verticalScrollBar()->value(), scrolled);
        const QImage settled = shownOnScreen(view);
        QVERIFY(!first.isNull() && first.size() == settled.size());
        const auto [differing, firstLine] = differingPixels(first, settled);
        QVERIFY2(differing == 0,
                 qPrintable(QStringLiteral("%1 pixels differ, from line %2").arg(differing).arg(firstLine)));
    }
};

// The window needs the real X display and window manager.
int main(int argc, char* argv[])
{
    if (!TestEnv::useXDisplay())
        return 1;
    QApplication app(argc, argv);
    applyApplicationLook(Look::light);
    TimelineWindowTest test;
    return TestSupport::runFailingOnWarnings(&test, argc, argv);
}

#include "test_timeline_window.moc"
