#include "support/WidgetTestMain.h"
#include "design/ApplicationLook.h"
#include "design/ApplyAppearance.h"
#include "platform/Appearance.h"
#include "projects/AppSettings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QStyle>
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
        Appearance::follow(settings);
        const QColor light = applicationPalette(Look::light).color(QPalette::Window);
        const QColor dark = applicationPalette(Look::dark).color(QPalette::Window);
        settings.setAppearanceMode(AppearanceMode::dark);
        settings.applyAppearance();
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Window), dark);
        settings.setAppearanceMode(AppearanceMode::system);
        settings.applyAppearance();
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
        settings.setAppearanceMode(AppearanceMode::dark);
        settings.applyAppearance();
        settings.setAppearanceMode(AppearanceMode::light);
        settings.applyAppearance();
        QCOMPARE(QApplication::palette().color(QPalette::Window), light);
    }
};

VK_WIDGET_TEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
