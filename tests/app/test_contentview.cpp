#include "support/WidgetTestMain.h"
#include "app/ContentView.h"
#include "app/ProjectSidebarItem.h"
#include "app/SidebarItem.h"
#include "app/SidebarView.h"
#include "design/AppContext.h"
#include "design/ClockedMotion.h"
#include "design/Motion.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppEvents.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "screens/project/ProjectHeaderView.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Two projects in real repositories and the window content over them.
struct Fixture {
    GitFixture first;
    GitFixture second;
    std::unique_ptr<AppObjects> objects = std::make_unique<AppObjects>();
    std::unique_ptr<ContentView> view;
    Project a;
    Project b;

    Fixture()
    {
        first.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        second.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("First"));
        a = project(QStringLiteral("Alpha"), first.path());
        b = project(QStringLiteral("Beta"), second.path());
        context().projectStore->setProjects({a, b});
        view = std::make_unique<ContentView>(context());
        view->resize(1100, 650);
    }
    ~Fixture() { view.reset(); }

    static Project project(const QString& name, const QString& path)
    {
        Project p;
        p.id = QUuid::createUuid();
        p.name = name;
        p.path = path;
        p.createdAt = QDateTime::currentDateTimeUtc();
        return p;
    }
    AppContext& context() { return objects->context(); }
    NavigationState& navigation() { return *context().navigation; }
    FolderWatcher& watcher() { return *context().folderWatcher; }
    ProjectStore& store() { return *context().projectStore; }
};

// A mouse event on the divider at a global x (the divider measures drags in global coordinates).
void mouse(QWidget* target, QEvent::Type type, qreal globalX, Qt::MouseButtons buttons)
{
    const QPointF local(2, 10);
    QMouseEvent event(type, local, local, QPointF(globalX, 10), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class ContentViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void layout()
    {
        Fixture f;
        QCOMPARE(f.view->sidebar()->width(), 280);
        QCOMPARE(f.view->divider()->width(), 5);
        QCOMPARE(f.view->divider()->cursor().shape(), Qt::SizeHorCursor);
        QVERIFY(f.view->hintBar() != nullptr);
        QCOMPARE(f.view->hintState()->parent(), f.view.get());
        // Dashboard first; nothing watched and no project active until one is chosen.
        QCOMPARE(f.view->destinationKey(), QStringLiteral("dashboard"));
        QVERIFY(!f.watcher().isWatching());
        QVERIFY(!f.store().activeProjectId());
    }

    // Each message goes to its destination; only a project with its folder is watched and made active.
    void routing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected"); // a, b, or a fixed key
        QTest::addColumn<bool>("watching");

        QTest::newRow("project") << "project:b" << "b" << true;
        QTest::newRow("settings") << "settings" << "settings" << false;
        QTest::newRow("dashboard") << "dashboard" << "dashboard" << false;
        QTest::newRow("glossary") << "glossary" << "glossary" << false;
        QTest::newRow("project id as text is ignored") << "project-text:b" << "a" << true;
        QTest::newRow("no project id is ignored") << "project-none" << "a" << true;
    }
    void routing()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QFETCH(bool, watching);
        Fixture f;
        AppEvents& events = *f.context().events;
        // Start from project a, so every row changes something or shows that nothing changed.
        f.navigation().navigate(NavigationDestination::project(f.a.id));
        QCOMPARE(*f.watcher().watchedURL(), f.a.path);

        if (message == "project:b")
            Q_EMIT events.navigateToProject({{AppEvents::projectId, f.b.id}});
        else if (message == "project-text:b")
            Q_EMIT events.navigateToProject({{AppEvents::projectId, f.b.id.toString(QUuid::WithoutBraces)}});
        else if (message == "project-none")
            Q_EMIT events.navigateToProject({{AppEvents::action, QStringLiteral("kelveIt")}});
        else if (message == "settings")
            Q_EMIT events.navigateToSettings({});
        else if (message == "dashboard")
            Q_EMIT events.navigateToDashboard({});
        else if (message == "glossary")
            Q_EMIT events.navigateToGlossary({});

        const Project* project = expected == "a" ? &f.a : expected == "b" ? &f.b : nullptr;
        const QString key = project ? NavigationDestination::project(project->id).id() : expected;
        QCOMPARE(f.navigation().currentDestination().id(), key);
        QCOMPARE(f.view->destinationKey(), key);
        QCOMPARE(f.watcher().isWatching(), watching);
        if (project) {
            QCOMPARE(*f.watcher().watchedURL(), project->path);
            QCOMPARE(f.store().activeProjectId(), std::optional<QUuid>(project->id));
        } else {
            QVERIFY(!f.store().activeProjectId());
        }
    }

    // A click on a project answers before its screen is built: by the time the project screen comes into the
    // window, the chosen project was painted selected and the old screen is gone from the painted area.
    void clickIsPaintedBeforeTheScreenIsBuilt()
    {
        Fixture f;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        ProjectSidebarItem* item = f.view->sidebar()->projectItem(f.b.id);
        QVERIFY(item);
        QWidget* pane = f.view->findChild<QWidget*>(QStringLiteral("detailPane"));
        QVERIFY(pane);

        struct Order : QObject {
            ProjectSidebarItem* item;
            QWidget* pane;
            bool selectedPainted = false;
            bool paneBlankPainted = false;
            bool viewAdded = false;
            bool paintedFirst = false;
            QImage early; // the window as it is when the screen comes in
            bool eventFilter(QObject* object, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && object == item && item->isActive())
                    selectedPainted = true;
                if (event->type() == QEvent::Paint && object == pane->parentWidget()) {
                    const auto views = pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                    paneBlankPainted = std::none_of(views.begin(), views.end(), [this](QWidget* w) {
                        return w->isVisible() && w->geometry().intersects(pane->rect())
                            && w->objectName() != QLatin1String("fadeVeil");
                    });
                }
                if (event->type() == QEvent::ChildAdded && object == pane && !viewAdded) {
                    auto* child = static_cast<QChildEvent*>(event)->child();
                    if (child->isWidgetType() && child->objectName() != QLatin1String("fadeVeil")) {
                        viewAdded = true;
                        paintedFirst = selectedPainted && paneBlankPainted;
                        early = QGuiApplication::primaryScreen()->grabWindow(pane->window()->winId()).toImage();
                    }
                }
                return false;
            }
        } order;
        order.item = item;
        order.pane = pane;
        QPointer<QWidget> before;
        for (QWidget* view : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (view->isVisible() && view->objectName() != QLatin1String("fadeVeil"))
                before = view;
        QVERIFY(before);
        qApp->installEventFilter(&order);
        QTest::mouseClick(item, Qt::LeftButton);
        qApp->removeEventFilter(&order);
        QCOMPARE(f.navigation().currentDestination().id(), NavigationDestination::project(f.b.id).id());
        QVERIFY(order.viewAdded);
        QVERIFY(order.paintedFirst);
        // The empty frame came first: the header's line where the header draws it, the background above and below.
        auto* header = pane->findChild<ProjectHeaderView*>();
        QVERIFY(header);
        const QPoint top = pane->mapTo(pane->window(), QPoint(pane->width() / 2, 0));
        const int line = top.y() + header->sizeHint().height() - 1;
        const QImage& early = order.early;
        QVERIFY(!early.isNull());
        QCOMPARE(early.pixel(top.x(), line - 3), early.pixel(top.x(), line + 3));
        QVERIFY(early.pixel(top.x(), line) != early.pixel(top.x(), line - 3));
        QTRY_VERIFY(before.isNull()); // the view left goes
    }

    // A sidebar entry looks the same pressed as not, so pressing and releasing it paint nothing: the entry is first
    // painted again chosen, in the click's own frame. A release off the entry chooses nothing.
    void pressAndReleasePaintNothing_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("releasedOnIt");
        QTest::newRow("project row") << QStringLiteral("Beta") << true;
        QTest::newRow("Glossary") << QStringLiteral("Glossary") << true;
        QTest::newRow("project row, released off it") << QStringLiteral("Beta") << false;
        QTest::newRow("Glossary, released off it") << QStringLiteral("Glossary") << false;
    }
    void pressAndReleasePaintNothing()
    {
        QFETCH(QString, entry);
        QFETCH(bool, releasedOnIt);
        Fixture f;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        const bool isProject = entry == QLatin1String("Beta");
        ProjectSidebarItem* row = f.view->sidebar()->projectItem(f.b.id);
        SidebarItem* glossary = f.view->sidebar()->item(QStringLiteral("Glossary"));
        QVERIFY(row && glossary);
        QAbstractButton* button = isProject ? static_cast<QAbstractButton*>(row) : glossary;
        const QString chosen = isProject ? NavigationDestination::project(f.b.id).id() : QStringLiteral("glossary");

        struct Paints : QObject {
            QObject* entry = nullptr;
            std::function<bool()> isChosen;
            int beforeChosen = 0;
            bool eventFilter(QObject* object, QEvent* event) override
            {
                if (object == entry && event->type() == QEvent::Paint && !isChosen())
                    ++beforeChosen;
                return false;
            }
        } paints;
        paints.entry = button;
        paints.isChosen = [&] { return isProject ? row->isActive() : glossary->isActive(); };
        const QPoint centre = button->rect().center();
        button->installEventFilter(&paints);
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(button, Qt::LeftButton, {}, releasedOnIt ? centre : QPoint(-4, centre.y()));
        button->removeEventFilter(&paints);
        QCOMPARE(paints.beforeChosen, 0);
        QCOMPARE(f.navigation().currentDestination().id(), releasedOnIt ? chosen : QStringLiteral("dashboard"));
    }

    // The screen's entrance counts from the click, however long the window's thread is then busy: when the screen's
    // motion time has passed since the click, the next turn of the event loop shows the screen at rest.
    void entranceCountsFromTheClick()
    {
        Motion::setReduceMotionOverride(false);
        Fixture f;
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QWidget* veil = f.view->findChild<QWidget*>(QStringLiteral("fadeVeil"));
        QVERIFY(veil);
        QElapsedTimer click;
        click.start();
        QTest::mouseClick(f.view->sidebar()->projectItem(f.b.id), Qt::LeftButton);
        const qint64 clickMs = click.elapsed();
        QCOMPARE(f.view->destinationKey(), NavigationDestination::project(f.b.id).id());
        // On its way in, unless building the screen in the click took the motion's time (a busy machine): then the
        // screen is at rest at once.
        if (clickMs < Motion::screen.durationMs() - ClockedMotion::frameMs)
            QVERIFY(veil->isVisible());
        QThread::msleep(ulong(Motion::screen.durationMs()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!veil->isVisible());
        Motion::setReduceMotionOverride(std::nullopt);
    }

    // The window's first screen, the dashboard or a start link's project, is there at rest as the window shows;
    // the next switch rises in.
    void firstScreenAtRest_data()
    {
        QTest::addColumn<bool>("startLink");
        QTest::newRow("dashboard") << false;
        QTest::newRow("start link's project") << true;
    }
    void firstScreenAtRest()
    {
        QFETCH(bool, startLink);
        Motion::setReduceMotionOverride(false);
        Fixture f;
        if (startLink) {
            f.view = std::make_unique<ContentView>(f.context(), nullptr, ContentView::FirstScreen::later);
            f.view->resize(1100, 650);
            Q_EMIT f.context().events->navigateToProject({{AppEvents::projectId, f.b.id}});
            f.view->showFirstDestination();
        }
        f.view->show();
        QWidget* veil = f.view->findChild<QWidget*>(QStringLiteral("fadeVeil"));
        QVERIFY(veil);
        QWidget* first = f.view->destinationView();
        QVERIFY(first);
        QCOMPARE(f.view->destinationKey(),
                 startLink ? NavigationDestination::project(f.b.id).id() : QStringLiteral("dashboard"));
        QVERIFY(!veil->isVisible());
        QCOMPARE(first->y(), 0);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QElapsedTimer click;
        click.start();
        Q_EMIT f.context().events->navigateToSettings({});
        QVERIFY(f.view->destinationView() != first);
        // Unless building the screen took the motion's time (a busy machine).
        if (click.elapsed() < Motion::screen.durationMs() - ClockedMotion::frameMs)
            QVERIFY(veil->isVisible());
        Motion::setReduceMotionOverride(std::nullopt);
    }

    // Going to the same destination again changes nothing, not even the previous destination.
    void sameDestinationIgnored()
    {
        Fixture f;
        Q_EMIT f.context().events->navigateToSettings({});
        QSignalSpy changes(&f.navigation(), &NavigationState::currentDestinationChanged);
        QSignalSpy previous(&f.navigation(), &NavigationState::previousDestinationChanged);
        Q_EMIT f.context().events->navigateToSettings({});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(previous.count(), 0);
    }

    // A navigation with an action asks for the sheet after the delay, with its prefilled message when it is text.
    void openSheetRequest_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QVariant>("prefill");
        QTest::newRow("known project with message") << true << QVariant(QStringLiteral("Fixed the menu"));
        QTest::newRow("known project, message not text") << true << QVariant(42);
        QTest::newRow("project not in the store") << false << QVariant();
    }
    void openSheetRequest()
    {
        QFETCH(bool, known);
        QFETCH(QVariant, prefill);
        QCOMPARE(ContentView::openSheetDelay, std::chrono::milliseconds(300));
        Fixture f;
        f.view->setOpenSheetDelay(std::chrono::milliseconds(30));
        QSignalSpy requests(f.context().events, &AppEvents::openSheet);
        const QUuid id = known ? f.b.id : QUuid::createUuid();
        QVariantMap details{{AppEvents::projectId, id}, {AppEvents::action, QStringLiteral("kelveIt")}};
        if (prefill.isValid())
            details.insert(AppEvents::prefillMessage, prefill);
        Q_EMIT f.context().events->navigateToProject(details);
        QCOMPARE(requests.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, TestSupport::gitWaitMs);
        QVariantMap expected{{AppEvents::sheet, QStringLiteral("kelveIt")}, {AppEvents::projectId, id}};
        if (prefill.typeId() == QMetaType::QString)
            expected.insert(AppEvents::prefillMessage, prefill);
        QCOMPARE(requests.at(0).at(0).toMap(), expected);
        QCOMPARE(requests.at(0).at(0).toMap().value(AppEvents::projectId).typeId(), int(QMetaType::QUuid));
        if (known) {
            QCOMPARE(f.view->destinationKey(), NavigationDestination::project(id).id());
        } else {
            // The empty placeholder sends the window back to the dashboard; nothing is watched.
            QTRY_COMPARE_WITH_TIMEOUT(f.navigation().currentDestination().id(), QStringLiteral("dashboard"),
                                      TestSupport::gitWaitMs);
            QVERIFY(!f.watcher().isWatching());
            QVERIFY(!f.store().activeProjectId());
        }
    }

    // A project removed while shown leaves the window on the dashboard with the watcher stopped.
    void shownProjectRemoved()
    {
        Fixture f;
        f.navigation().navigate(NavigationDestination::project(f.a.id));
        QVERIFY(f.watcher().isWatching());
        f.store().removeProject(f.a.id);
        QTRY_COMPARE_WITH_TIMEOUT(f.navigation().currentDestination().id(), QStringLiteral("dashboard"),
                                  TestSupport::gitWaitMs);
        QVERIFY(!f.watcher().isWatching());
        QVERIFY(!f.store().activeProjectId());
    }

    // The sidebar follows the divider within 240 to 400 points, while dragging and after.
    void dividerBounds_data()
    {
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<int>("during");
        QTest::addColumn<int>("after");
        QTest::newRow("far left") << -500.0 << 240 << 240;
        QTest::newRow("far right") << 500.0 << 400 << 400;
        QTest::newRow("a little wider") << 50.0 << 330 << 330;
        QTest::newRow("a little narrower") << -30.0 << 250 << 250;
        QTest::newRow("less than a point") << 0.4 << 280 << 280;
    }
    void dividerBounds()
    {
        QFETCH(qreal, dx);
        QFETCH(int, during);
        QFETCH(int, after);
        Fixture f;
        QWidget* divider = f.view->divider();
        mouse(divider, QEvent::MouseButtonPress, 300, Qt::LeftButton);
        mouse(divider, QEvent::MouseMove, 300 + dx, Qt::LeftButton);
        QCOMPARE(f.view->sidebar()->width(), during);
        mouse(divider, QEvent::MouseButtonRelease, 300 + dx, Qt::NoButton);
        QCOMPARE(f.view->sidebarWidth(), after);
        QCOMPARE(f.view->sidebar()->width(), after);
    }

    // The width at rest is the clamped sum, so a second drag starts from the bound, not from beyond it.
    void secondDragStartsAtBound()
    {
        Fixture f;
        QWidget* divider = f.view->divider();
        mouse(divider, QEvent::MouseButtonPress, 300, Qt::LeftButton);
        mouse(divider, QEvent::MouseMove, 800, Qt::LeftButton);
        mouse(divider, QEvent::MouseButtonRelease, 800, Qt::NoButton);
        mouse(divider, QEvent::MouseButtonPress, 300, Qt::LeftButton);
        mouse(divider, QEvent::MouseMove, 280, Qt::LeftButton);
        mouse(divider, QEvent::MouseButtonRelease, 280, Qt::NoButton);
        QCOMPARE(f.view->sidebarWidth(), 380);
    }
};

VK_WIDGET_TEST_MAIN(ContentViewTest)
#include "test_contentview.moc"
