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
