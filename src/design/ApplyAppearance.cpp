/*
 * Reduces a scheme to dark or light and passes it to applyApplicationLook. For the system scheme
 * the answer comes from the desktop portal, once on applying and then through a listener that is
 * created on first need and stays. g_scheme holds the last applied choice, and the listener reads
 * it to ignore portal changes while light or dark is fixed.
 */
#include "design/ApplyAppearance.h"

#include "design/ApplicationLook.h"

#include "projects/AppSettings.h"

#include <QApplication>
#include <QDBusVariant>
#include <QWidget>

namespace {
Appearance::Scheme g_scheme = Appearance::Scheme::system;

void setPalette(bool dark)
{
    applyApplicationLook(dark ? Look::dark : Look::light);
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
}

// Relays the portal's SettingChanged signal while the system scheme is chosen.
class PortalListener : public QObject {
    Q_OBJECT
public:
    static void ensure()
    {
        static PortalListener* listener = nullptr;
        if (listener)
            return;
        listener = new PortalListener(qApp);
        Appearance::watchPortalScheme(listener, SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

private:
    using QObject::QObject;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
    {
        if (g_scheme != Appearance::Scheme::system)
            return;
        // An empty result leaves the palette as it is.
        if (const auto dark = Appearance::changedSchemeIsDark(nameSpace, key, value))
            setPalette(*dark);
    }
};

Appearance::Scheme schemeOf(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system: return Appearance::Scheme::system;
    case AppearanceMode::light: return Appearance::Scheme::light;
    case AppearanceMode::dark: return Appearance::Scheme::dark;
    }
    return Appearance::Scheme::system;
}
}

namespace Appearance {
void apply(Scheme scheme)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Stored before the listener is set up, so that settingChanged judges by the new choice.
    g_scheme = scheme;
    bool dark = scheme == Scheme::dark;
    if (scheme == Scheme::system) {
        PortalListener::ensure();
        // Without an answer from the portal, the system scheme is drawn light.
        dark = portalPrefersDark().value_or(false);
    }
    setPalette(dark);
}

void follow(AppSettings& settings)
{
    // The settings object is also the connection's context, so the connection ends with it and the
    // captured reference is not used afterwards.
    QObject::connect(&settings, &AppSettings::appearanceApplyRequested, &settings,
                     [&settings] { apply(schemeOf(settings.appearanceMode())); });
}
}

#include "ApplyAppearance.moc"
