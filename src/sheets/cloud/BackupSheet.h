#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TokenLabel.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupFlow.h"
#include "sheets/cloud/BackupState.h"
#include "sheets/cloud/GitRunStopper.h"

#include <QHash>
#include <functional>

class QVBoxLayout;
class QLineEdit;
class QScrollArea;
class StyledButton;
class SymbolView;
class ErrorLine;
class PublicNamePrompt;

// Shares a project to a code host for the first time and backs it up afterwards. The sheet draws its frame, the
// header, the rows of its own phases (checking, description saved, progress, shared, error) and the frame of each
// card; what a card holds comes from `Sections`, and a card without a factory is never shown. Everything the
// sheet and its sections show lives in one BackupStateModel.
class BackupSheet : public SheetFrame {
    Q_OBJECT
public:
    using SectionFactory = std::function<QWidget*(const AppContext&, const Project&, BackupStateModel*, QWidget*)>;
    // The sheet a "Connect a Bitbucket repo" request opens; `onConnected` closes the backup sheet.
    using ConnectSheetFactory =
        std::function<QDialog*(const AppContext&, const Project&, std::function<void()> onConnected, QWidget* parent)>;
    // Writes and commits the generated description before a backup; true when it was saved.
    using ReadmeSaver = std::function<QCoro::Task<bool>(const AppContext&, const Project&, BackupStateModel*)>;

    struct Sections {
        SectionFactory newerChanges;
        SectionFactory upToDate;
        SectionFactory diverged;
        SectionFactory readme;
        SectionFactory details;
        SectionFactory bitbucketLink;
        SectionFactory visibility;
        ReadmeSaver saveReadme;
        ConnectSheetFactory connectBitbucket;
    };

    BackupSheet(const AppContext& context, const Project& project, Sections sections = {}, QWidget* parent = nullptr);
    // Every section the sheet has: the cards' contents, the description's save and the Bitbucket connect sheet.
    static Sections allSections();

    BackupStateModel* model() const { return m_model; }
    const BackupState& state() const { return m_model->state(); }
    const Project& project() const { return m_project; }

    // Derived values of the record and the settings.
    bool hasRemote() const { return m_project.remoteURL.has_value(); }
    QString hostWord() const;
    bool shouldOfferReadme() const;
    QString pushCredentials() const;
    // Shared, and none of the cards or rows that need room show: the sheet is 320 high unless a failure or a
    // progress line needs more.
    bool isCompact() const;
    // The description was refused and its card is gone: the refusal shows in the error row.
    bool showsReadmeNotSaved() const;
    // Which of the sheet's sections show now, by name ("newerChanges", "upToDate", "diverged", "checking",
    // "readme", "readmeSaved", "details", "bitbucketLink", "visibility", "progress", "shared", "error"). The
    // error row holds every failure sentence: the backup's, the project details' and the description's.
    bool showsSection(const QString& name) const;
    // The project as the store holds it now (the sheet's copy when the store has none).
    Project currentProject() const;
    // Whether the free name after a taken one is offered: only on a first share, never for a project that has a
    // cloud address.
    bool offersFreeName() const;
    // The address line of the shared row; empty when there is none.
    QString sharedAddress() const;
    QString title() const;
    QString subtitle() const;
    std::optional<QString> credentialNote() const;
    StyledButton* uploadButton() const { return m_upload; }
    PublicNamePrompt* namePrompt() const { return m_prompt; }

    // The opening checks: how far behind the cloud copy is (`then` runs once it is known, or could not be), then who
    // can see the GitHub repository. Neither touches the sheet once it is gone.
    void checkRemote(std::function<void()> then = {});
    void loadVisibility();
    // The upload button's action; asks for the public name first while none was confirmed.
    void backUp();
    // Uses the free name offered after the first share's name was taken, and shares again.
    void useSuggestedName();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addSections(QVBoxLayout* sectionLayout);
    static QCoro::Task<> backUpTask(QPointer<BackupSheet> sheet);
    void addSection(const QString& name, QWidget* content);
    void addCard(const SectionFactory& factory, const QString& name, int spacing, AdaptiveColor fill,
                 AdaptiveColor stroke);
    Backup::Job job() const;
    void refresh();
    void refreshHeight();
    void presentPrompt();
    void presentConnectSheet();

    AppContext m_context;
    Project m_project;
    Sections m_sections;
    BackupStateModel* m_model;
    bool m_opened = false;
    bool m_starting = false; // the public name or the description is being dealt with before the backup
    PublicNamePrompt* m_prompt = nullptr;
    QPointer<QDialog> m_connectSheet;

    QWidget* m_header;
    TokenLabel* m_title;
    TokenLabel* m_subtitle;
    QWidget* m_noteRow;
    SymbolView* m_noteSymbol;
    TokenLabel* m_noteText;
    QScrollArea* m_scroll;
    QWidget* m_sectionColumn;
    QHash<QString, QWidget*> m_sectionFrames;
    TokenLabel* m_checkingText;
    TokenLabel* m_statusText;
    TokenLabel* m_addressText;
    ErrorLine* m_detailsErrorText;
    ErrorLine* m_errorLine;
    ErrorLine* m_readmeNotSaved;
    StyledButton* m_suggestion;
    QWidget* m_footer;
    StyledButton* m_cancel;
    GitRunStopper* m_stopper;
    StyledButton* m_upload;
    StyledButton* m_done;
};

// Asks for the name the person's snapshots show publicly before the first backup. Confirming stores it, sets
// git's global user name and starts the backup again; cancelling leaves everything as it was.
class PublicNamePrompt : public SheetFrame {
    Q_OBJECT
public:
    PublicNamePrompt(const AppContext& context, BackupStateModel* model, std::function<void()> onConfirmed,
                     QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_field; }
    bool showsCurrentName() const;
    bool showsGitHubNameButton() const;
    StyledButton* continueButton() const { return m_continue; }
    StyledButton* gitHubNameButton() const { return m_useGitHubName; }

    // "Continue".
    void confirmIdentity();

private:
    void refresh();

    AppContext m_context;
    QPointer<BackupStateModel> m_model;
    std::function<void()> m_onConfirmed;
    QWidget* m_currentBox;
    TokenLabel* m_currentName;
    QLineEdit* m_field;
    StyledButton* m_useGitHubName;
    StyledButton* m_continue;
};
