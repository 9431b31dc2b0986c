#pragma once
#include <QWidget>

class AppSettings;
class SettingsMenu;
class VimboToggle;

// The "Appearance" group's content: the theme and the kelve celebration.
class AppearancePane : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePane(AppSettings* settings, QWidget* parent = nullptr);
    static QString label(int appearanceMode);

private:
    void refresh();
    AppSettings* m_settings;
    SettingsMenu* m_theme;
    VimboToggle* m_celebration;
};
