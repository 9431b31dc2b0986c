#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

class AppSettings;
class ErrorLine;
class QLineEdit;
class BoxedField;
class SettingsRow;
class ProgressSpinner;
class TokenLabel;
class VimboToggle;

// The "Cloud Sharing" group's content: a two-step guide to connect a GitHub account with an access key, and once
// connected the account, the snapshot name and automatic backup.
class GitHubPane : public QWidget {
    Q_OBJECT
public:
    explicit GitHubPane(AppSettings* settings, QWidget* parent = nullptr);

    int setupStep() const { return m_setupStep; }
    bool isConnecting() const { return m_connecting; }
    QString error() const;

    // Checks the typed token with GitHub and stores it with the account's login when GitHub accepts it.
    QCoro::Task<> connectGitHub();
    void disconnectGitHub();

    static constexpr int minimumTokenLength = 20;

Q_SIGNALS:
    // A check has ended, whatever its outcome.
    void checkFinished();

private:
    void refresh();
    void setStep(int step);
    void tokenEdited(const QString& text);

    AppSettings* m_settings;
    int m_setupStep = 0;
    bool m_connecting = false;
    QWidget* m_connected;
    QWidget* m_intro;
    QWidget* m_keyCreator;
    TokenLabel* m_account;
    QLineEdit* m_snapshotName;
    ErrorLine* m_nameError;
    SettingsRow* m_autoRow;
    VimboToggle* m_autoShare;
    BoxedField* m_token;
    ProgressSpinner* m_spinner;
    ErrorLine* m_error;
};
