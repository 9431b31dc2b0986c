#pragma once
#include <QWidget>

class AppSettings;
class SettingsMenu;
class SettingsRow;
class VimboToggle;

// The reminders group's content: reminders on or off and how long to wait. Its wording follows the naming level.
class RemindersPane : public QWidget {
    Q_OBJECT
public:
    explicit RemindersPane(AppSettings* settings, QWidget* parent = nullptr);
    // "24 hours (daily)" for 24, else the number and " hours".
    static QString intervalLabel(qint64 hours);
    static QString groupTitle(int namingStyle);

private:
    void refresh();
    AppSettings* m_settings;
    VimboToggle* m_enabled;
    SettingsRow* m_enabledRow;
    SettingsRow* m_intervalRow;
    SettingsMenu* m_interval;
};
