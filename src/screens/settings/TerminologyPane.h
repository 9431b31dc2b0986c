#pragma once
#include <QWidget>

class AppSettings;
class SettingsMenu;
class SettingsRow;
class VimboToggle;

// The "Terminology" group's content: the naming level and, once a level-up was offered, the suggestions switch.
class TerminologyPane : public QWidget {
    Q_OBJECT
public:
    explicit TerminologyPane(AppSettings* settings, QWidget* parent = nullptr);
    static QString label(int namingStyle);

private:
    void refresh();
    AppSettings* m_settings;
    SettingsMenu* m_style;
    SettingsRow* m_styleRow;
    SettingsRow* m_nudgesRow;
    VimboToggle* m_nudges;
};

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
