#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TokenLabel.h"
#include "projects/Project.h"
#include "sheets/cloud/ConnectBitbucketFlow.h"

#include <functional>
#include <optional>

#include "design/Alert.h"
class QVBoxLayout;
class PlainButton;
class QLineEdit;
class StyledButton;
class SymbolView;

// Shares a project to an empty repository the person created on Bitbucket: the pasted address is checked and
// written one way, "origin" points at it and every branch is pushed. `onConnected` runs once it worked.
class ConnectBitbucketRepoSheet : public SheetFrame {
    Q_OBJECT
public:
    ConnectBitbucketRepoSheet(const AppContext& context, const Project& project, std::function<void()> onConnected,
                              QWidget* parent = nullptr);

    QString urlInput() const;
    void setUrlInput(const QString& text);
    std::optional<QString> normalizedURL() const;
    bool isConnecting() const { return m_isConnecting; }
    bool isComplete() const { return m_isComplete; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool divergentRepoDetected() const { return m_divergentRepo; }
    QString statusMessage() const { return m_statusMessage; }
    // The question shown before an "origin" that points elsewhere is replaced, while it is open.
    Alert* replaceAlert() const { return m_replaceAlert; }

    // The connect button's action; the work runs to its end when the sheet is closed meanwhile.
    void connectRepo();

    // What the sheet shows while connecting, after it worked and after it failed.
    void showStatus(const QString& status);
    void showComplete();
    void showFailure(const QString& message, bool divergentRepo);

    void reject() override;

private:
    void addAddress(QVBoxLayout* form);
    void addHelp(QVBoxLayout* form);
    void buildForm(QVBoxLayout* column);
    void buildSuccessCard(QVBoxLayout* column);
    static QCoro::Task<> connectTask(QPointer<ConnectBitbucketRepoSheet> sheet, ConnectBitbucket::Job job);
    void start(std::optional<QString> confirmedOrigin);
    void askToReplace(const QString& origin);
    void refresh();

    AppContext m_context;
    Project m_project;
    std::function<void()> m_onConnected;
    bool m_isConnecting = false;
    bool m_isComplete = false;
    bool m_divergentRepo = false;
    QString m_statusMessage;
    std::optional<QString> m_errorMessage;
    QPointer<Alert> m_replaceAlert;

    QLineEdit* m_address;
    QWidget* m_form;
    QWidget* m_checkLine;
    SymbolView* m_checkSymbol;
    TokenLabel* m_checkText;
    PlainButton* m_createLink;
    QWidget* m_statusLine;
    TokenLabel* m_statusText;
    QWidget* m_errorBlock;
    TokenLabel* m_errorText;
    TokenLabel* m_divergentHint;
    QWidget* m_successCard;
    TokenLabel* m_successAddress;
    TokenLabel* m_successText;
    StyledButton* m_cancel;
    StyledButton* m_connect;
    StyledButton* m_done;
};
