#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "sheets/publish/PublishFlow.h"

#include <optional>

class Alert;
class ServerFolderPicker;
class StyledButton;
class TintedBox;
class TokenLabel;
class QVBoxLayout;

// Uploads the project folder (or its publish sub-folder) to the web server into the folder chosen in the
// server folder picker. The upload runs to its end once started; the sheet can't be closed meanwhile.
class PublishSheet : public SheetFrame {
    Q_OBJECT
public:
    PublishSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    bool isPublishing() const { return m_isPublishing; }
    bool isComplete() const { return m_isComplete; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString statusMessage() const { return m_statusMessage; }
    QString currentFile() const { return m_currentFile; }
    int uploadedCount() const { return m_uploadedCount; }
    int totalFiles() const { return m_totalFiles; }
    // The files left out because their names can't be sent (line breaks and other control characters).
    const QList<DeployFile>& unsendable() const { return m_unsendable; }
    bool isFirstPublish() const { return !m_project.lastPublishedAt.has_value(); }
    ServerFolderPicker* picker() const { return m_picker; }
    // The server settings, trimmed, read afresh for every request.
    FTPConfig ftpConfig() const;

    // The Publish button's action.
    void publish();

    // The question about files held back from an upload.
    static Alert* heldBackQuestion(const QList<DeployFile>& heldBack, QWidget* parent);

    // The states the pictures show.
    void showProgress(int done, int total, const QString& currentFile);
    void showComplete();
    void showError(const QString& sentence);
    // Names the files left out because their names can't be sent; shown with the success row.
    void showUnsendable(const QList<DeployFile>& files);
    // Says that the FTP server offers no encryption.
    void showNoEncryption(bool none);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void buildIntro(QVBoxLayout* column);
    void buildStatusRows(QVBoxLayout* column);
    static QCoro::Task<> uploadTask(QPointer<PublishSheet> sheet, Publish::Job job);
    void gathered(Publish::Gathered gathered);
    void askAboutHeldBack(Publish::Gathered gathered);
    void upload(QList<DeployFile> files);
    void finished(const Publish::Result& result);
    void setStatus(const QString& status);
    void refreshTexts();
    void refreshState();
    // Keeps the fixed size, the folder list giving up the room the rest needs.
    void fitFrame();

    AppContext m_context;
    Project m_project;
    bool m_isPublishing = false;
    bool m_isComplete = false;
    std::optional<QString> m_errorMessage;
    QString m_statusMessage = QStringLiteral("Preparing...");
    QString m_currentFile;
    int m_uploadedCount = 0;
    int m_totalFiles = 0;
    QString m_trimmedPath;
    QList<DeployFile> m_sending;
    QList<DeployFile> m_unsendable;
    bool m_started = false;
    bool m_noEncryptionShown = false;

    QWidget* m_header;
    TokenLabel* m_title;
    TokenLabel* m_subtitle;
    QWidget* m_hint;
    TokenLabel* m_hintText;
    QWidget* m_pickerSection;
    ServerFolderPicker* m_picker;
    QWidget* m_progressRow;
    TokenLabel* m_statusLabel;
    TokenLabel* m_fileLabel;
    QWidget* m_successRow;
    TokenLabel* m_unsendableNote;
    QWidget* m_noEncryption;
    QWidget* m_errorRow;
    TokenLabel* m_errorText;
    StyledButton* m_cancel;
    StyledButton* m_publish;
    StyledButton* m_done;
};
