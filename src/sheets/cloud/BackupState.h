#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Everything the backup sheet shows, in one record: the sheet's frame decides from it which sections show, and
// each section (sharing, newer changes and a diverged copy, the description, the first-share details,
// visibility) reads and writes its own fields. Reset whenever the sheet is opened anew; never stored.
struct BackupState {
    bool isBackingUp = false;
    bool isComplete = false;
    std::optional<QString> errorMessage;
    QString statusMessage = QStringLiteral("Preparing to share...");
    int remoteBehind = 0;
    bool isPulling = false;
    bool pullComplete = false;
    bool isCheckingRemote = false;
    bool isDiverged = false;
    bool isRecovering = false;
    bool showForceConfirm = false;
    bool showResetConfirm = false;
    QString readmeContent;
    QString preAIReadme;
    bool isGeneratingReadme = false;
    std::optional<QString> readmeError;
    bool readmeGenerated = false;
    bool readmeSkipped = false;
    bool readmeSaved = false;
    // Why the last save of the description failed; the sheet shows it in a row of its own once the card is gone
    // (a README that appeared meanwhile hides the card).
    std::optional<QString> readmeSaveError;
    bool showIdentityPrompt = false;
    QString identityChoice;
    QString currentGitName;
    QString firstBackupDescription;
    QString firstBackupTopics;
    bool isSuggestingTopics = false;
    std::optional<QString> topicsError;
    bool showConnectBitbucketRepo = false;
    bool isRepoPrivate = true; // until the repository's visibility is read
    bool isLoadingVisibility = false;
    bool isTogglingVisibility = false;
    std::optional<QString> visibilityError;
    bool showMakePublicConfirm = false;
    bool visibilityLoaded = false;
    bool forcePushRefused = false; // the server turned an overwrite down; the overwrite choice is withdrawn
    // The tip of the cloud copy's branch the person was shown (by the opening check, a refused share or pull, or
    // a refused overwrite's new look); "Use my version" overwrites only that. Empty: none known yet.
    QString cloudTip;
    // The name a first share uses instead of the project's own (after the one it had was taken), the free name
    // offered when it was, and why the description and topics didn't reach the new repository.
    QString repositoryName;
    QString suggestedRepositoryName;
    std::optional<QString> detailsError;

    bool operator==(const BackupState&) const = default;
};

// The backup sheet's record, shared by its sections. Every write goes through `update`, which tells the sections
// once per change so each can redraw from the whole record.
class BackupStateModel : public QObject {
    Q_OBJECT
public:
    explicit BackupStateModel(QObject* parent = nullptr) : QObject(parent) {}

    const BackupState& state() const { return m_state; }
    void update(const std::function<void(BackupState&)>& change)
    {
        BackupState next = m_state;
        change(next);
        if (next == m_state)
            return;
        m_state = std::move(next);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    BackupState m_state;
};
