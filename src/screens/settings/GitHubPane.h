#pragma once
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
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
    void connectGitHub();
    void disconnectGitHub();

    static constexpr int minimumTokenLength = 20;

Q_SIGNALS:
    // A check has ended, whatever its outcome.
    void checkFinished();

private:
    void buildConnected(QVBoxLayout* column);
    void buildIntro(QVBoxLayout* column);
    void buildKeyCreator(QVBoxLayout* column);
    void refresh();
    void setStep(int step);
    // A paste (an edit that puts more than one character in at once) checks the key; typing does not.
    void tokenEdited(const QString& text);
    // Return, or the field losing the focus, checks the key typed.
    void tokenFinished();
    void checkToken();
    // Runs the check (which stores an accepted token even when the pane has gone) and shows its outcome.
    static QCoro::Task<> connectTask(QPointer<GitHubPane> self, QPointer<AppSettings> settings, QString token);

    AppSettings* m_settings;
    int m_setupStep = 0;
    bool m_connecting = false;
    QString m_tokenNow;     // the field's text, and what it was before its last change
    QString m_tokenBefore;
    QString m_lastChecked;  // the key the last check was for: leaving the field does not check it again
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
