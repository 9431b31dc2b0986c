/*
 * Asks the file manager over D-Bus and falls back to QDesktopServices when there is no bus or the
 * call returns an error. Each showFolder() has its own watcher, but finished() does not say which
 * request it answers.
 */
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

FileManager& FileManager::shared()
{
    static auto* instance = new FileManager();
    return *instance;
}

void FileManager::showFolder(const QString& path)
{
    const QUrl folder = QUrl::fromLocalFile(path);
    const auto openFolder = [this, folder] {
        QDesktopServices::openUrl(folder);
        Q_EMIT finished(false);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus, finished() is emitted before showFolder() returns, so listeners must be
    // connected beforehand.
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(service), QStringLiteral("ShowItems"));
    call << QStringList{folder.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, openFolder] {
        // Deferred, because the watcher is still emitting its own signal here.
        watcher->deleteLater();
        if (watcher->isError())
            openFolder();
        else
            Q_EMIT finished(true);
    });
}
