/*
 * Checks that an appearance mode set in AppSettings reaches the running QApplication, and that the
 * application's style gives scroll bars the wanted geometry. The first test drives the settings
 * and reads back the application's style and palette; the second asks the style for the parts of a
 * scroll bar without drawing it. Both change application-wide state, so each sets the look it
 * needs itself.
 */
#include "support/WidgetTestMain.h"
#include "design/ApplicationLook.h"
#include "design/ApplyAppearance.h"
#include "platform/Appearance.h"
#include "projects/AppSettings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QStyle>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

class AppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
    }

    // The settings' apply request reaches the application: Fusion, the chosen palette, and light for "system"
    // when no portal answers (the test bus has none).
    void settingsAppearanceIsApplied()
    {
        AppSettings settings;
        QVERIFY(QCoro::waitFor(settings.whenLoaded(std::chrono::seconds(20))));
        // Connects the settings to the application; the applyAppearance calls below rely on it.
        Appearance::follow(settings);
        const QColor light = applicationPalette(Look::light).color(QPalette::Window);
        const QColor dark = applicationPalette(Look::dark).color(QPalette::Window);
        settings.setAppearanceMode(AppearanceMode::dark);
        settings.applyAppearance();
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(style != nullptr);
        QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark);
        settings.setAppearanceMode(AppearanceMode::system);
        settings.applyAppearance();
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
        // The palette is already light here. Going through dark first makes the last check fail if
        // applying light does nothing.
        settings.setAppearanceMode(AppearanceMode::dark);
        settings.applyAppearance();
        settings.setAppearanceMode(AppearanceMode::light);
        settings.applyAppearance();
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
    }

    // One slim scroll bar: no arrow buttons, the handle as long as the page is of the whole and running the full
    // length of the track.
    void scrollBars_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRect>("handle");
        // On a track of 400 the handle is 400 * page / (maximum + page) long: 400 * 200 / 400 =
        // 200. That leaves 200 pixels to travel, so value 0 puts it at 0 and the maximum at 200.
        QTest::newRow("top, half the content shown") << 200 << 200 << 0 << QRect(0, 0, 10, 200);
        QTest::newRow("bottom") << 200 << 200 << 200 << QRect(0, 200, 10, 200);
        // In proportion the handle would be 400 * 10 / 100010, well under a pixel, so the minimum
        // of 24 applies. At the end it starts at 400 - 24 = 376.
        QTest::newRow("long content, shortest handle") << 100000 << 10 << 0 << QRect(0, 0, 10, 24);
        QTest::newRow("long content at the end") << 100000 << 10 << 100000 << QRect(0, 376, 10, 24);
    }
    void scrollBars()
    {
        QFETCH(int, maximum);
        QFETCH(int, page);
        QFETCH(int, value);
        QFETCH(QRect, handle);
        applyApplicationLook(Look::light);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, maximum);
        bar.setPageStep(page);
        bar.setValue(value);
        bar.resize(bar.sizeHint().width(), 400);
        QCOMPARE(bar.width(), 10);
        QStyleOptionSlider option;
        // initFrom fills in just the general widget state; the slider's own fields have to be
        // copied by hand, or the style would compute with defaults.
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.rect = bar.rect();
        QStyle* style = bar.style();
        QCOMPARE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar), handle);
        for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    }
};

VK_WIDGET_TEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
