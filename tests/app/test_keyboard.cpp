#include "support/WidgetTestMain.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "screens/project/ScreenFixture.h"

#include "app/SidebarView.h"
#include "design/AppContext.h"
#include "projects/ProjectStore.h"
#include "screens/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QtTest>
#include <memory>

namespace {

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The controls of `window` that Tab can reach; of a group of exclusive choices only the chosen one (the arrow keys
// move between them).
QList<QWidget*> tabStops(QWidget* window)
{
    QList<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const auto* choice = qobject_cast<QAbstractButton*>(widget);
        if (choice && choice->autoExclusive() && !choice->isChecked())
            continue;
        if (widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window)
            && widget->isEnabled() && !widget->focusProxy())
            stops.append(widget);
    }
    return stops;
}

QImage around(QWidget* window, QWidget* widget)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(area.adjusted(-3, -3, 3, 3)).toImage();
}

QString nameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Tabs once round `window`: every control that takes Tab gets the focus in turn, has an accessible name and is
// drawn differently (its focus ring) while it holds the focus.
void tabRound(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QList<QWidget*> stops = tabStops(window);
    QVERIFY(!stops.isEmpty());

    QList<QWidget*> visited;
    QWidget* previous = nullptr;
    QImage previousFocused;
    for (int press = 0; press < stops.size() + 2; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (previous && previous != focused)
            QVERIFY2(around(window, previous) != previousFocused, qPrintable(describe(previous) + " shows no focus"));
        if (visited.contains(focused))
            break;
        visited.append(focused);
        QVERIFY2(!nameOf(focused).isEmpty(), qPrintable(describe(focused) + " has no accessible name"));
        previous = focused;
        previousFocused = around(window, focused);
    }
    QStringList missed;
    for (QWidget* stop : stops) {
        if (!visited.contains(stop))
            missed << describe(stop);
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached by Tab: ") + missed.join(QStringLiteral(", "))));
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* name : {"sidebar", "settings"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void screens()
    {
        QFETCH(QString, screen);
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        repo.commitFile(QStringLiteral("notes.txt"), "two\n", QStringLiteral("Second"));
        repo.write(QStringLiteral("notes.txt"), "three\n");
        Screen project(repo.path());
        project.project = project.context().projectStore->addProject(QStringLiteral("Garden Planner"), repo.path());

        std::unique_ptr<QWidget> shown;
        if (screen == QLatin1String("sidebar"))
            shown = std::make_unique<SidebarView>(project.context(), 240);
        else
            shown = std::make_unique<SettingsView>(project.context());
        shown->resize(1000, 700);
        shown->show();
        tabRound(shown.get());
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("forEntry");
        QTest::newRow("what changed") << ProjectSheet::whatChanged << false;
        QTest::newRow("try an idea") << ProjectSheet::tryIdea << false;
        QTest::newRow("start an Edition") << ProjectSheet::startEdition << false;
        QTest::newRow("share") << ProjectSheet::shareProject << false;
        QTest::newRow("go back") << ProjectSheet::goBack << true;
        QTest::newRow("peek") << ProjectSheet::peek << true;
        QTest::newRow("mark a version") << ProjectSheet::markVersion << true;
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, forEntry);
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        repo.commitFile(QStringLiteral("notes.txt"), "two\n", QStringLiteral("Second"));
        repo.write(QStringLiteral("notes.txt"), "three\n");
        Screen screen(repo.path(), true, QStringLiteral("https://github.example/team/garden.git"));
        screen.show();
        std::optional<CommitEntry> entry;
        if (forEntry)
            entry = screen.watcher()->commitLog().last();
        QDialog* shown = screen.view->presentSheet(sheet, entry);
        QVERIFY(shown);
        tabRound(shown);
        shown->reject();
    }
};

VK_WIDGET_TEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
