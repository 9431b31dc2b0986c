/*
 * Turns motion tokens into durations and easing curves, decides whether animations are reduced,
 * and gives the looks that transitions start from and end at. The decision sits in one lazily made
 * object that asks an override first, then the environment, then the desktop's setting. That
 * setting is read once over D-Bus, which can block the caller for up to a second, and is then kept
 * current by the portal's signal. The transition functions do not consult this object; their
 * caller passes the flag in.
 */
#include "design/Motion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// A critically damped spring of angular frequency w = 2 pi / response reaches 1 - (1 + w t) e^(-w t); at t =
// response it is within 1.4 % of its target. The curve below is that motion over its response, scaled to end at
// 1, so a spring lasts what its token says.
constexpr double kSettle = 2 * M_PI;

// Maps 0 to 0 and 1 to 1. Halfway, x is pi, and 0.821 / 0.986 gives about 0.83: most of the way is
// covered early.
qreal springCurve(qreal progress)
{
    const double end = 1 - (1 + kSettle) * std::exp(-kSettle);
    const double x = kSettle * progress;
    return (1 - (1 + x) * std::exp(-x)) / end;
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// A D-Bus reply can hold a variant inside a variant, so this peels until a plain value is left.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

class ReduceMotionSource : public QObject {
    Q_OBJECT
public:
    static ReduceMotionSource& instance()
    {
        static auto* source = new ReduceMotionSource;
        return *source;
    }

    bool value()
    {
        if (m_override)
            return *m_override;
        // Read at each call; a value other than "1" or "0" counts as not set and falls through to
        // the desktop.
        const QByteArray env = qgetenv("VIMBOKELVE_REDUCE_MOTION");
        if (env == "1")
            return true;
        if (env == "0")
            return false;
        if (!m_desktop)
            m_desktop = readDesktop();
        return *m_desktop;
    }

    // An empty value hands the choice back to the environment and the desktop. The signal goes out
    // only if the effective answer differs, so overriding with true when it is already true stays
    // silent.
    void setOverride(std::optional<bool> value)
    {
        const bool before = this->value();
        m_override = value;
        if (this->value() != before)
            Q_EMIT changed(this->value());
    }

Q_SIGNALS:
    void changed(bool reduceMotion);

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
    {
        if (nameSpace != kInterfaceNamespace || key != kAnimationsKey)
            return;
        // Taken before m_desktop is replaced. While an override or the environment decides, the
        // new setting is stored but nothing is emitted.
        const bool before = this->value();
        m_desktop = !unwrap(value.variant()).toBool();
        if (this->value() != before)
            Q_EMIT changed(this->value());
    }

private:
    ReduceMotionSource()
    {
        // The first caller may be on another thread; D-Bus signals should reach this object in the
        // application's thread.
        if (QCoreApplication::instance())
            moveToThread(QCoreApplication::instance()->thread());
    }

    bool readDesktop()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        // Subscribed before the read, so a change made just after it is not missed, and a failed
        // read can still be corrected by a later signal.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                           QStringLiteral("Read"));
        call << kInterfaceNamespace << kAnimationsKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        // An error or a timeout counts as animations enabled, and that answer is cached like a
        // real one.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QVariant enabled = unwrap(reply.arguments().constFirst());
        return enabled.typeId() == QMetaType::Bool && !enabled.toBool();
    }

    std::optional<bool> m_override;
    std::optional<bool> m_desktop;
};
}

int MotionToken::durationMs() const
{
    // Rounded, since truncating a product just under a whole number would lose a millisecond.
    return int(std::lround(seconds * 1000));
}

QEasingCurve MotionToken::easing() const
{
    switch (kind) {
    case Kind::spring: {
        QEasingCurve curve;
        // The curve takes no parameter: springs of different response share it and differ only in
        // duration.
        curve.setCustomType(springCurve);
        return curve;
    }
    case Kind::easeOut: return QEasingCurve(QEasingCurve::OutCubic);
    case Kind::easeInOut: return QEasingCurve(QEasingCurve::InOutCubic);
    }
    return {};
}

namespace Motion {
bool reduceMotion() { return ReduceMotionSource::instance().value(); }
void setReduceMotionOverride(std::optional<bool> value) { ReduceMotionSource::instance().setOverride(value); }
QObject* reduceMotionNotifier() { return &ReduceMotionSource::instance(); }
// In seconds: index 3 waits 0.15, index 8 and beyond 0.4, and a negative index 0.
double staggerDelay(int index) { return std::min(0.4, std::max(0, index) * 0.05); }
}

namespace Transitions {
TransitionPair content(bool reduceMotion)
{
    if (reduceMotion)
        return {{0, 0, 0}, {0, 0, 0}};
    return {{0, 8, 4}, {0, -4, 4}};
}

TransitionPair banner(bool reduceMotion)
{
    if (reduceMotion)
        return {{0, 0, 0}, {0, 0, 0}};
    return {{0, 4, 4}, {0, 2, 2}};
}

// Opacity follows isVisible alone, so under reduce motion a waiting row is still transparent but
// has no offset or blur: {0, 0, 0} instead of {0, 8, 4}.
ViewTransition staggeredEntry(bool isVisible, bool reduceMotion)
{
    const bool rest = isVisible || reduceMotion;
    return {isVisible ? 1.0 : 0.0, rest ? 0.0 : 8.0, rest ? 0.0 : 4.0};
}
}

#include "Motion.moc"
