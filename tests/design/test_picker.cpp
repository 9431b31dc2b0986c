/*
 * Drives a Picker through its whole cycle: focus it, open its menu with a key, move and choose or
 * cancel, and read the `chosen` signal. The other tests sample pixels of the open menu and of the
 * closed picker in the light and dark looks. The menu is reached through the application's active
 * popup, so a test has to wait for it to appear before sending it keys and to disappear before
 * checking the outcome.
 */
#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/Motion.h"
#include "design/Picker.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

// Makes Look known to QVariant, which Qt Test uses to hold the values of a data row.
Q_DECLARE_METATYPE(Look)

using Keys = QList<int>;

class PickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Motion::setReduceMotionOverride(true); }
    // Qt Test calls this after each case, failed ones included, so a dark row cannot pass its look
    // on to the next test.
    void cleanup() { applyApplicationLook(Look::light); }

    // Opened from the keyboard, the arrows move on from the current choice, Return chooses and Escape leaves the
    // choice as it was.
    void keyboard_data()
    {
        QTest::addColumn<int>("opener");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QVariant>("chosen"); // invalid: nothing chosen
        // The picker starts on "Dev" (2), so one step up lands on "Main" and reports 1; one step
        // down would report 3 for "Docs".
        QTest::newRow("up then return") << int(Qt::Key_Space) << Keys{Qt::Key_Up, Qt::Key_Return} << QVariant(1);
        QTest::newRow("down then return") << int(Qt::Key_Return) << Keys{Qt::Key_Down, Qt::Key_Return}
                                          << QVariant(3);
        // The opening arrow only opens the list. If it also moved, the second Down would start
        // from "Docs" instead of "Dev".
        QTest::newRow("opened by the down arrow") << int(Qt::Key_Down) << Keys{Qt::Key_Down, Qt::Key_Enter}
                                                  << QVariant(3);
        QTest::newRow("opened by the up arrow") << int(Qt::Key_Up) << Keys{Qt::Key_Up, Qt::Key_Return} << QVariant(1);
        // Choosing the entry that is already current closes the menu without a signal.
        QTest::newRow("the current one again") << int(Qt::Key_Return) << Keys{Qt::Key_Return} << QVariant();
        QTest::newRow("escape") << int(Qt::Key_Space) << Keys{Qt::Key_Down, Qt::Key_Escape} << QVariant();
    }
    void keyboard()
    {
        QFETCH(int, opener);
        QFETCH(Keys, keys);
        QFETCH(QVariant, chosen);
        Host host;
        auto* picker = new Picker({{QStringLiteral("Main"), 1}, {QStringLiteral("Dev"), 2}, {QStringLiteral("Docs"), 3}},
                                  160, {10, 6, 10, 6}, &host);
        picker->setCurrent(2);
        picker->move(10, 10);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        picker->setFocus(Qt::TabFocusReason);
        // Created after setCurrent(2), so it records only what the menu causes.
        QSignalSpy spy(picker, &Picker::chosen);

        QTest::keyClick(picker, Qt::Key(opener));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Guards the dereference in the next check, and shows that opening by key already puts the
        // highlight on a row.
        QVERIFY(menu->activeAction() != nullptr);
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Dev"));
        // Each row ends in Return, Enter or Escape, so no key is sent to a menu that has already
        // closed.
        for (int key : keys)
            QTest::keyClick(menu, Qt::Key(key));

        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        if (chosen.isValid()) {
            QCOMPARE(spy.count(), 1);
            // The signal carries the entry's value, not its position: "Docs" reports 3 although
            // its index is 2.
            QCOMPARE(spy.at(0).at(0), chosen);
        } else {
            QCOMPARE(spy.count(), 0);
        }
        // Focus may return a little after the popup has gone, hence another wait.
        QTRY_VERIFY(picker->hasFocus());
    }

    // The open list is the kit's: a rounded panel on the fields' surface, the row the keys are on in the accent,
    // and the current choice marked by the kit's check mark, which moves with nothing but the choice.
    void openListDrawnByTheKit_data()
    {
        QTest::addColumn<Look>("look");
        QTest::newRow("light") << Look::light;
        QTest::newRow("dark") << Look::dark;
    }
    void openListDrawnByTheKit()
    {
        QFETCH(Look, look);
        applyApplicationLook(look);
        Host host;
        auto* picker = new Picker({{QStringLiteral("Main"), 1}, {QStringLiteral("Dev"), 2}, {QStringLiteral("Docs"), 3}},
                                  160, {10, 6, 10, 6}, &host);
        picker->setCurrent(2);
        picker->move(10, 10);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QTest::keyClick(menu, Qt::Key_Down); // onto "Docs"; "Dev" stays the choice

        const QImage image = menu->grab().toImage();
        const QList<QAction*> actions = menu->actions();
        const QRect dev = menu->actionGeometry(actions.at(1));
        const QRect docs = menu->actionGeometry(actions.at(2));
        const QRect main = menu->actionGeometry(actions.at(0));
        // Rounded: nothing is drawn in the very corner.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        const QColor surface = Palette::surface.in(menu);
        COMPARE_COLOR(image.pixelColor(main.right() - 2, main.center().y()), surface);
        // "Dev" is the current choice but not the row the keys are on, so its fill stays the plain
        // surface and only the mark sets it apart.
        COMPARE_COLOR(image.pixelColor(dev.right() - 2, dev.center().y()), surface);
        COMPARE_COLOR(image.pixelColor(docs.right() - 2, docs.center().y()), Palette::accent.in(menu));
        // The check mark: drawn in the leading column of "Dev" only.
        const auto marked = [&](const QRect& row) {
            // One pixel that differs from the surface by more than the tolerance of 12 counts as a
            // mark; the scan covers the first 24 columns of the row.
            for (int x = row.left(); x < row.left() + 24; ++x)
                for (int y = row.top(); y <= row.bottom(); ++y)
                    if (!near(image.pixelColor(x, y), surface, 12))
                        return true;
            return false;
        };
        // "Docs" is left out: its accent fill differs from the surface, so the scan would report a
        // mark there in any case.
        QVERIFY(marked(dev));
        QVERIFY(!marked(main));
        // Closed and waited for, so no popup is still open when the host is destroyed and the next
        // row starts.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    // The closed picker is the fields' rounded surface in either look, not the platform's button.
    void filledLikeTheFields_data()
    {
        QTest::addColumn<Look>("look");
        QTest::newRow("light") << Look::light;
        QTest::newRow("dark") << Look::dark;
    }
    void filledLikeTheFields()
    {
        QFETCH(Look, look);
        applyApplicationLook(look);
        Host host;
        auto* picker = new Picker({{QStringLiteral("Main"), 1}}, 0, {10, 6, 10, 6}, &host);
        picker->setCurrent(1);
        picker->setGeometry(10, 10, 300, picker->sizeHint().height());
        host.show();
        // Being exposed is enough here, as only pixels are read; the tests that send keys need an
        // active window.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QColor surface = Palette::surface.in(picker);
        // The third pixel row from the top, and below it the third from the bottom, at mid-width:
        // close enough to the edges that a frame or gradient of a platform button would show.
        COMPARE_COLOR(pixelOf(picker, QPoint(picker->width() / 2, 2)), surface);
        COMPARE_COLOR(pixelOf(picker, QPoint(picker->width() / 2, picker->height() - 3)), surface);
        // Rounded: the very corner is the window behind it.
        COMPARE_COLOR(pixelOf(picker, QPoint(0, 0)), Palette::background.in(&host));
    }
};

VK_WIDGET_TEST_MAIN(PickerTest)
#include "test_picker.moc"
