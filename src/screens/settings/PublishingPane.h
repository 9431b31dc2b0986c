#pragma once
#include "projects/SettingsChoices.h"
#include "design/Alert.h"

#include <QPointer>

#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class AppSettings;
class ProjectStore;
class BoxedField;
class ErrorLine;
class QAbstractButton;
class Alert;
class SettingsRow;
class StyledButton;
class TokenLabel;
class VimboToggle;
struct FTPConfig;

// The "Publishing" group's content: the web server form and, once a test passed, the connected face with the
// host and automatic publishing. The form edits a draft: the shared settings and the keyring receive it only
// when a test with it passes.
class PublishingPane : public QWidget {
    Q_OBJECT
public:
    explicit PublishingPane(AppSettings* settings, QWidget* parent = nullptr);
    // `store` tells which projects' automatic publishing waits for a publish from the sheet.
    PublishingPane(AppSettings* settings, ProjectStore* store, QWidget* parent = nullptr);
    // Closes an open "FTP is not secure" alert first: its answer never reaches a pane that is going.
    ~PublishingPane() override;

    // Each time the screen is shown: stored settings that are complete count as tested.
    void screenShown();
    bool isTesting() const { return m_testing; }
    FTPProtocol draftProtocol() const { return m_protocol; }
    QString draftPort() const;
    QString error() const;
    // Whether the form holds server details the person typed that are not the stored ones (not yet tested).
    bool holdsUnsavedDetails() const;
    // The note under automatic publishing while it waits for a first publish to this server; empty when none.
    QString waitingNote() const;
    // Whether the last passing test found an FTP server that offers no encryption.
    bool noEncryption() const { return m_noEncryption; }
    // The "FTP is not secure" alert while it is shown.
    Alert* warning() const { return m_warning; }
    // The question shown when FTP is chosen: "Use SFTP instead" (the default) or "Continue with FTP" (Escape).
    static Alert* createFtpWarning(QWidget* parent);

    void selectProtocol(FTPProtocol protocol);
    void useSftpInstead();
    void testConnection();
    void disconnectServer();

    // Why the draft cannot be tested, as one sentence; empty when it can.
    static QString problemWith(const FTPConfig& config);
    // The draft as the test uses it: host, port and user name trimmed, the password without line breaks around it.
    FTPConfig draft() const;

Q_SIGNALS:
    void testFinished(bool passed);
    // The form or the stored settings changed: holdsUnsavedDetails() may have changed.
    void detailsChanged();

private:
    void buildConnected(QVBoxLayout* column);
    void buildForm(QVBoxLayout* column);
    void refresh();
    void loadDraft();
    void showWarning();
    // Runs the test (which stores settings that passed even when the pane has gone) and shows its outcome.
    static QCoro::Task<> testTask(QPointer<PublishingPane> self, QPointer<AppSettings> settings, FTPConfig config);
    // Shows the key of an SFTP server met for the first time; trusted, the test runs again with it.
    void askToTrust(FTPConfig config, const QString& fingerprint);

    AppSettings* m_settings;
    QPointer<ProjectStore> m_store;
    FTPProtocol m_protocol = FTPProtocol::ftp;
    bool m_testing = false;
    bool m_testSuccess = false;
    bool m_noEncryption = false;
    QWidget* m_connected;
    SettingsRow* m_connectionRow;
    TokenLabel* m_host;
    QWidget* m_noEncryptionNote;
    SettingsRow* m_autoRow;
    VimboToggle* m_autoPublish;
    TokenLabel* m_waiting;
    QWidget* m_form;
    QAbstractButton* m_ftpSegment;
    QAbstractButton* m_sftpSegment;
    QWidget* m_ftpWarning;
    BoxedField* m_hostField;
    BoxedField* m_portField;
    BoxedField* m_userField;
    BoxedField* m_passwordField;
    StyledButton* m_test;
    ErrorLine* m_error;
    QPointer<Alert> m_warning;
};
