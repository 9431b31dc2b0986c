#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <coroutine>
#include <optional>
#include <qcoro/qcorotask.h>

// One notification to show at once. A later request with the same identifier replaces the earlier one.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    bool defaultSound = true; // false: silent
    QVariantMap userInfo;
};

// User notifications on the desktop's notification server (org.freedesktop.Notifications on the session bus).
// The identifier and the user info travel as hints. A notification with user info can be clicked: its default
// action comes back as `activated` with that user info.
class UserNotificationCenter : public QObject {
    Q_OBJECT
public:
    static UserNotificationCenter& shared();

    // Shows the request; true when the server accepted it.
    QCoro::Task<bool> add(NotificationRequest request);
    // Shows the request without waiting for the answer.
    void post(NotificationRequest request);
    // Asks the server for its capabilities (the desktop has no permission prompt); the answer blocks nothing.
    void requestAuthorization();

    static constexpr const char* identifierHint = "x-vimbokelve-identifier";
    static constexpr const char* userInfoHint = "x-vimbokelve-user-info";

Q_SIGNALS:
    void served(); // one request has been answered
    // The person clicked a notification this process showed with user info.
    void activated(const QVariantMap& userInfo);

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void closed(uint id);

private:
    UserNotificationCenter();
    QCoro::Task<bool> bodyMarkup();
    QCoro::Task<bool> send(NotificationRequest request);
    // Requests are sent one after another, so a replacement always knows the id of what it replaces.
    struct Turn;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    QHash<quint64, std::coroutine_handle<>> m_waiting; // ticket -> the request waiting for it
    std::optional<bool> m_bodyMarkup;
    QHash<QString, uint> m_serverIds; // identifier -> id the server gave
    QHash<uint, QVariantMap> m_clickable; // id the server gave -> the user info a click hands on
};
