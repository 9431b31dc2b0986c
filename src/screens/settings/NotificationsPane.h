#pragma once
#include <QWidget>

class AppSettings;

// The "Notifications" group's content: the two sharing notices and the large-change nudge.
class NotificationsPane : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsPane(AppSettings* settings, QWidget* parent = nullptr);
};
