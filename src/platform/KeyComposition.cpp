#include "platform/KeyComposition.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>

namespace {

constexpr quint32 kShiftLeftKeysym = 0xffe1;

QMetaObject::Connection g_focusWatch;

// True once the table is made, or when there is none to make here.
bool prepare()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext* context = integration ? integration->inputContext() : nullptr;
    // Only the composition built into Qt makes its table lazily; an input method of the desktop (a separate
    // process) is left alone, as a key sent to it would be a key typed.
    if (!context || qstrcmp(context->metaObject()->className(), "QComposeInputContext") != 0)
        return true;
    // It makes the table at a key press while a field that takes text has the focus.
    if (!context->inputMethodAccepted())
        return false;
    // A modifier alone starts no sequence and ends none: only the table is made.
    const QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0, kShiftLeftKeysym, 0);
    context->filterEvent(&shift);
    return true;
}

} // namespace

void KeyComposition::prepareBeforeTyping()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || g_focusWatch)
        return;
    // Queued: after the turn that moved the focus, so that the field has its cursor and frame first.
    g_focusWatch = QObject::connect(
        app, &QGuiApplication::focusObjectChanged, app,
        [] {
            if (g_focusWatch && prepare()) {
                QObject::disconnect(g_focusWatch);
                g_focusWatch = {};
            }
        },
        Qt::QueuedConnection);
}
