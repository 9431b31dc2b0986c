#pragma once
#include <QWidget>

class QVBoxLayout;
class AppSettings;
class ErrorLine;
class QLineEdit;
class SettingsMenu;
class SettingsRow;
class StyledButton;
class SymbolView;
class TokenLabel;
class PlainButton;

// The "AI Assistant" group's content: provider, its note and key page, the key and the description mode. Bound
// to the settings; the group saves every change of provider, key and mode.
class AIAssistantPane : public QWidget {
    Q_OBJECT
public:
    explicit AIAssistantPane(AppSettings* settings, QWidget* parent = nullptr);

    static QString providerNote(int provider);

private:
    void buildKeyRows(QVBoxLayout* column);
    void refresh();
    void keyEdited(const QString& text);

    AppSettings* m_settings;
    SettingsMenu* m_provider;
    TokenLabel* m_note;
    PlainButton* m_keyLink;
    QLineEdit* m_key;
    TokenLabel* m_placeholder;
    SymbolView* m_keyCheck;
    QWidget* m_confirm;
    TokenLabel* m_confirmText;
    StyledButton* m_useKey;
    ErrorLine* m_keyStoreError;
    SettingsRow* m_modeRow;
    SettingsMenu* m_mode;
    QWidget* m_modeNote;
    TokenLabel* m_modeText;
};
