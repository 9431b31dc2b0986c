// Asks the session bus's notification server for its name, the way the program's own notification code talks to
// it, and exits 0 once the answer is in. Before that it reads the server's interface description, as Qt's own tray
// and menu code does for the services it meets, so that what Qt keeps from it is part of every run. Given "leak",
// it loses an allocation in the code that runs on the answer; the leak check must then report that allocation.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QTimer>
#include <qcoro/qcorodbus.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {
void* volatile sink = nullptr;

[[gnu::noinline]] void loseAllocationOnReply(qsizetype size)
{
    sink = new char[size];
    sink = nullptr;
}

QCoro::Task<> askServer(bool leak)
{
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    if (const QDBusInterface described(service, path, service); !described.isValid()) {
        std::fprintf(stderr, "no interface description: %s\n", qPrintable(described.lastError().message()));
        QCoreApplication::exit(2);
        co_return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation"));
    const QDBusPendingReply<QString, QString, QString, QString> reply =
        co_await QDBusConnection::sessionBus().asyncCall(call);
    if (reply.isError()) {
        std::fprintf(stderr, "no answer from the notification server: %s\n", qPrintable(reply.error().message()));
        QCoreApplication::exit(2);
        co_return;
    }
    if (leak)
        loseAllocationOnReply(reply.argumentAt<0>().size() + 64);
    QCoreApplication::exit(0);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool leak = argc > 1 && qstrcmp(argv[1], "leak") == 0;
    QTimer::singleShot(0, &app, [leak] { askServer(leak); });
    return app.exec();
}
