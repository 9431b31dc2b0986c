#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The application's secrets in the desktop keyring (Secret Service), one item per account under the
// application id. The keyring's jobs are asynchronous, so every operation is a task resumed on the GUI thread.
// No operation reports an error; the plain-text fallback of the keyring library is never enabled.
namespace KeychainHelper {
// The id the items are stored under: the application's own unless a process set another apart for itself
// (each test process does, so that tests running at once never touch each other's items).
QString serviceName();
void setServiceName(const QString& name);

// The secret stored for `account`, or nothing when there is none, the keyring fails or the bytes are not UTF-8.
QCoro::Task<std::optional<QString>> load(QString account);
// Stores `secret` for `account`, replacing an earlier item in place: a failed write keeps the old secret.
// True when the new secret was stored; a text that cannot be encoded as UTF-8 gives false and changes nothing.
QCoro::Task<bool> save(QString secret, QString account);
// Removes the item of `account`. True when no item is left.
QCoro::Task<bool> remove(QString account);
}
