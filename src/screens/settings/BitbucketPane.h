#pragma once
#include <QWidget>

class QVBoxLayout;
class AppSettings;
class BoxedField;
class ErrorLine;
class QLineEdit;
class ProgressSpinner;
class StyledButton;
class SymbolView;
class TokenLabel;

// The "Bitbucket Cloud" group's content: an introduction, then a guide to create an access key with the form
// (user name, workspace, key); once connected, the account with "Disconnect".
class BitbucketPane : public QWidget {
    Q_OBJECT
public:
    explicit BitbucketPane(AppSettings* settings, QWidget* parent = nullptr);

    int step() const { return m_step; }
    bool isValidating() const { return m_validating; }
    bool canConnect() const;

    void connectWorkspace();
    void resetForm();
    void disconnectAccount();

    // A workspace slug: letters, digits, ".", "_" and "-".
    static bool isValidWorkspace(const QString& slug);

Q_SIGNALS:
    // A check has ended (stored, or discarded because the form changed meanwhile).
    void checkFinished(bool stored);

private:
    void addFormFields(QVBoxLayout* form);
    void buildConnected(QVBoxLayout* column);
    void buildIntro(QVBoxLayout* column);
    void buildForm(QVBoxLayout* column);
    void refresh();

    AppSettings* m_settings;
    int m_step = 0;
    bool m_validating = false;
    QWidget* m_connected;
    SymbolView* m_statusIcon;
    TokenLabel* m_firstLine;
    TokenLabel* m_userLine;
    TokenLabel* m_dot;
    TokenLabel* m_workspaceLine;
    TokenLabel* m_unverified;
    QWidget* m_intro;
    QWidget* m_form;
    BoxedField* m_user;
    BoxedField* m_workspace;
    BoxedField* m_token;
    StyledButton* m_connect;
    ProgressSpinner* m_spinner;
    ErrorLine* m_error;
};
