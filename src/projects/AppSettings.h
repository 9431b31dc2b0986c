#pragma once
#include "projects/SettingsChoices.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The one settings object. Plain values live in the user-defaults store under "vimbokelve." keys, secrets in the
// desktop keyring. Writing a property only changes it in memory (and notifies when the value differs); the save
// operation that owns the property makes it persistent.
//
// Secrets: the keyring answers asynchronously. Creation reads every plain value at once and starts reading the
// secrets; `isLoaded()` turns true and `loaded()` is emitted when they have arrived. The shell waits for that
// with `whenLoaded(timeout)` before showing its first window; should the keyring be slower, the window shows and
// the secrets fill in when they arrive. Until then a secret written through its setter is not overwritten by the
// late read, and secrets saved meanwhile are written after it.
class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(QObject* parent = nullptr);
    ~AppSettings() override;

    AIProvider aiProvider() const { return m_aiProvider; }
    void setAiProvider(AIProvider value);
    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString& value);
    CommitDescriptionMode commitDescriptionMode() const { return m_commitDescriptionMode; }
    void setCommitDescriptionMode(CommitDescriptionMode value);
    AppearanceMode appearanceMode() const { return m_appearanceMode; }
    void setAppearanceMode(AppearanceMode value);
    NamingStyle namingStyle() const { return m_namingStyle; }
    void setNamingStyle(NamingStyle value);
    QString githubToken() const { return m_githubToken; }
    void setGithubToken(const QString& value);
    QString githubUsername() const { return m_githubUsername; }
    void setGithubUsername(const QString& value);
    bool autoBackupEnabled() const { return m_autoBackupEnabled; }
    void setAutoBackupEnabled(bool value);
    QString snapshotName() const { return m_snapshotName; }
    void setSnapshotName(const QString& value);
    bool hasConfirmedSnapshotIdentity() const { return m_hasConfirmedSnapshotIdentity; }
    void setHasConfirmedSnapshotIdentity(bool value);
    QString bitbucketEmail() const { return m_bitbucketEmail; }
    void setBitbucketEmail(const QString& value);
    QString bitbucketUsername() const { return m_bitbucketUsername; }
    void setBitbucketUsername(const QString& value);
    QString bitbucketToken() const { return m_bitbucketToken; }
    void setBitbucketToken(const QString& value);
    QString bitbucketDisplayName() const { return m_bitbucketDisplayName; }
    void setBitbucketDisplayName(const QString& value);
    QString bitbucketAccountId() const { return m_bitbucketAccountId; }
    void setBitbucketAccountId(const QString& value);
    QString bitbucketWorkspace() const { return m_bitbucketWorkspace; }
    void setBitbucketWorkspace(const QString& value);
    // Bitbucket accepted the stored details when they were connected (stored details from before count as so).
    bool bitbucketVerified() const { return m_bitbucketVerified; }
    void setBitbucketVerified(bool value);
    QString ftpHost() const { return m_ftpHost; }
    void setFtpHost(const QString& value);
    QString ftpPort() const { return m_ftpPort; }
    void setFtpPort(const QString& value);
    QString ftpUsername() const { return m_ftpUsername; }
    void setFtpUsername(const QString& value);
    QString ftpPassword() const { return m_ftpPassword; }
    void setFtpPassword(const QString& value);
    FTPProtocol ftpProtocol() const { return m_ftpProtocol; }
    void setFtpProtocol(FTPProtocol value);
    bool autoPublishEnabled() const { return m_autoPublishEnabled; }
    void setAutoPublishEnabled(bool value);
    bool hasSeenKelveTooltip() const { return m_hasSeenKelveTooltip; }
    void setHasSeenKelveTooltip(bool value);
    bool hasSeenNudge() const { return m_hasSeenNudge; }
    void setHasSeenNudge(bool value);
    bool hasSeenFeedbackPrompt() const { return m_hasSeenFeedbackPrompt; }
    void setHasSeenFeedbackPrompt(bool value);
    bool hasSeenOnboarding() const { return m_hasSeenOnboarding; }
    void setHasSeenOnboarding(bool value);
    bool hasSeenPublishHint() const { return m_hasSeenPublishHint; }
    void setHasSeenPublishHint(bool value);
    qint64 totalKelveCount() const { return m_totalKelveCount; }
    void setTotalKelveCount(qint64 value);
    bool hasSeenGraduationNudge() const { return m_hasSeenGraduationNudge; }
    void setHasSeenGraduationNudge(bool value);
    bool hasSeenGitGraduationNudge() const { return m_hasSeenGitGraduationNudge; }
    void setHasSeenGitGraduationNudge(bool value);
    bool terminologyNudgesDisabled() const { return m_terminologyNudgesDisabled; }
    void setTerminologyNudgesDisabled(bool value);
    bool showKelveCelebration() const { return m_showKelveCelebration; }
    void setShowKelveCelebration(bool value);
    qint64 consecutiveGoodMessages() const { return m_consecutiveGoodMessages; }
    void setConsecutiveGoodMessages(qint64 value);
    bool kelveRemindersEnabled() const { return m_kelveRemindersEnabled; }
    void setKelveRemindersEnabled(bool value);
    qint64 reminderIntervalHours() const { return m_reminderIntervalHours; }
    void setReminderIntervalHours(qint64 value);
    bool notifyBackupFailed() const { return m_notifyBackupFailed; }
    void setNotifyBackupFailed(bool value);
    bool notifyBackupSucceeded() const { return m_notifyBackupSucceeded; }
    void setNotifyBackupSucceeded(bool value);
    bool notifyLargeUnkelvedChanges() const { return m_notifyLargeUnkelvedChanges; }
    void setNotifyLargeUnkelvedChanges(bool value);

    // The provider the AI key was typed or confirmed for; nothing for a key kept from before that was recorded,
    // which belongs to the current provider.
    std::optional<AIProvider> apiKeyProvider() const;
    // A key is set but was typed for another provider: it is not used until confirmed or replaced.
    bool apiKeyNeedsConfirmation() const;
    // Records the current provider as the key's (after the person confirmed it or typed a new key).
    void confirmApiKeyForProvider();

    // A key is set and may be sent to the chosen provider.
    bool hasAPIKey() const;
    bool isGitHubConnected() const;
    bool isBitbucketConnected() const;
    bool isFTPConfigured() const;
    bool shouldShowGraduationNudge() const;
    std::optional<NamingStyle> nextGraduationStyle() const;

    // Plain values: rows owned by save() (the AI settings, hints, counters, reminders and notifications).
    void save();
    // Asks the interface, which follows appearanceApplyRequested, to apply the chosen appearance.
    void applyAppearance();
    void saveGitHub();
    // Stores the snapshot name and, when it is not empty, writes it as the global git name. Writes run one at a
    // time and end on the last name saved; snapshotNameWriteFinished reports the outcome of that last write.
    void saveSnapshotIdentity();
    bool snapshotNameWriteFailed() const { return m_snapshotNameWriteFailed; }
    bool isWritingSnapshotName() const { return m_writingSnapshotName; }
    void saveBitbucket();
    void saveFTP();
    void clearFTP();

    // The latest keyring write of `account` failed: the value lives only in memory until the next success.
    bool secretWriteFailed(const QString& account) const { return m_failedSecrets.contains(account); }

    bool isLoaded() const { return m_loaded; }
    // Resumes once the secrets have been read or `timeout` has passed; true when loaded.
    QCoro::Task<bool> whenLoaded(std::chrono::milliseconds timeout);
    // Resumes once the secrets have been read.
    QCoro::Task<> whenLoaded();
    // Resumes once every keyring write started by a save operation has finished.
    QCoro::Task<> whenSecretsWritten();

Q_SIGNALS:
    void appearanceApplyRequested();
    void aiProviderChanged();
    void apiKeyChanged();
    void commitDescriptionModeChanged();
    void appearanceModeChanged();
    void namingStyleChanged();
    void githubTokenChanged();
    void githubUsernameChanged();
    void autoBackupEnabledChanged();
    void snapshotNameChanged();
    void hasConfirmedSnapshotIdentityChanged();
    void bitbucketEmailChanged();
    void bitbucketUsernameChanged();
    void bitbucketTokenChanged();
    void bitbucketDisplayNameChanged();
    void bitbucketAccountIdChanged();
    void bitbucketWorkspaceChanged();
    void bitbucketVerifiedChanged();
    void ftpHostChanged();
    void ftpPortChanged();
    void ftpUsernameChanged();
    void ftpPasswordChanged();
    void ftpProtocolChanged();
    void autoPublishEnabledChanged();
    void hasSeenKelveTooltipChanged();
    void hasSeenNudgeChanged();
    void hasSeenFeedbackPromptChanged();
    void hasSeenOnboardingChanged();
    void hasSeenPublishHintChanged();
    void totalKelveCountChanged();
    void hasSeenGraduationNudgeChanged();
    void hasSeenGitGraduationNudgeChanged();
    void terminologyNudgesDisabledChanged();
    void showKelveCelebrationChanged();
    void consecutiveGoodMessagesChanged();
    void kelveRemindersEnabledChanged();
    void reminderIntervalHoursChanged();
    void notifyBackupFailedChanged();
    void notifyBackupSucceededChanged();
    void notifyLargeUnkelvedChangesChanged();
    void apiKeyProviderChanged();
    void loaded();
    void secretsWritten();
    // The keyring took (ok) or refused the latest value saved for `account`; intermediate values are skipped.
    void secretWriteFinished(const QString& account, bool ok);
    void snapshotNameWriteFinished(bool ok);

private:
    void load();
    void saveRows(int owner);
    QCoro::Task<> loadSecrets();
    void writeSecret(const QString& account, const QString& value);
    void startSecretWrite(const QString& account, const QString& trimmed);
    void finishSecretWrite(const QString& account, bool ok);
    void setApiKeyProvider(const QString& raw);

    std::unique_ptr<QSettings> m_defaults;
    bool m_loaded = false;
    QSet<QString> m_touchedSecrets;
    QList<QPair<QString, QString>> m_deferredWrites;
    int m_pendingWrites = 0;
    QSet<QString> m_writingSecrets;              // accounts with a keyring job running
    QHash<QString, QString> m_queuedSecrets;     // the value to write next, per account; the last one wins
    QSet<QString> m_failedSecrets;
    bool m_writingSnapshotName = false;
    bool m_snapshotNameQueued = false;
    bool m_snapshotNameWriteFailed = false;
    QCoro::Task<> writeSnapshotName();
    QString m_apiKeyProvider;                    // raw provider value; empty: the current provider

    // The defaults live in the settings table; loading writes every value.
    AIProvider m_aiProvider{};
    QString m_apiKey;
    CommitDescriptionMode m_commitDescriptionMode{};
    AppearanceMode m_appearanceMode{};
    NamingStyle m_namingStyle{};
    QString m_githubToken;
    QString m_githubUsername;
    bool m_autoBackupEnabled{};
    QString m_snapshotName;
    bool m_hasConfirmedSnapshotIdentity{};
    QString m_bitbucketEmail;
    QString m_bitbucketUsername;
    QString m_bitbucketToken;
    QString m_bitbucketDisplayName;
    QString m_bitbucketAccountId;
    QString m_bitbucketWorkspace;
    bool m_bitbucketVerified{};
    QString m_ftpHost;
    QString m_ftpPort;
    QString m_ftpUsername;
    QString m_ftpPassword;
    FTPProtocol m_ftpProtocol{};
    bool m_autoPublishEnabled{};
    bool m_hasSeenKelveTooltip{};
    bool m_hasSeenNudge{};
    bool m_hasSeenFeedbackPrompt{};
    bool m_hasSeenOnboarding{};
    bool m_hasSeenPublishHint{};
    qint64 m_totalKelveCount{};
    bool m_hasSeenGraduationNudge{};
    bool m_hasSeenGitGraduationNudge{};
    bool m_terminologyNudgesDisabled{};
    bool m_showKelveCelebration{};
    qint64 m_consecutiveGoodMessages{};
    bool m_kelveRemindersEnabled{};
    qint64 m_reminderIntervalHours{};
    bool m_notifyBackupFailed{};
    bool m_notifyBackupSucceeded{};
    bool m_notifyLargeUnkelvedChanges{};
};
