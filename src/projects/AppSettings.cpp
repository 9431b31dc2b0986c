#include "projects/AppSettings.h"

#include "git/GitRemote.h"
#include "platform/Appearance.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {
const QString kAccountApiKey = QStringLiteral("ai-api-key");
const QString kAccountGitHub = QStringLiteral("github-pat");
const QString kAccountBitbucket = QStringLiteral("bitbucket-token");
const QString kAccountFtpUser = QStringLiteral("ftp-username");
const QString kAccountFtpPassword = QStringLiteral("ftp-password");
const QString kLegacyFtpUserKey = QStringLiteral("vimbokelve.ftp.username");

template <typename E> E readChoice(QSettings& s, const QString& key, E fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    return fromString<E>(v.toString()).value_or(fallback);
}

QString readText(QSettings& s, const QString& key)
{
    return s.value(key).toString();
}

bool readFlag(QSettings& s, const QString& key, bool fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    // INI keeps booleans as "true"/"false".
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

std::optional<qint64> readCount(QSettings& s, const QString& key)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}
}

AppSettings::AppSettings(QObject* parent) : QObject(parent), m_defaults(UserDefaults::open())
{
    load();
}

AppSettings::~AppSettings() = default;

void AppSettings::setAiProvider(AIProvider value)
{
    if (m_aiProvider == value)
        return;
    m_aiProvider = value;
    Q_EMIT aiProviderChanged();
}

void AppSettings::setApiKey(const QString& value)
{
    if (m_apiKey == value)
        return;
    if (!m_loaded)
        m_touchedSecrets.insert(QStringLiteral("ai-api-key"));
    m_apiKey = value;
    Q_EMIT apiKeyChanged();
}

void AppSettings::setCommitDescriptionMode(CommitDescriptionMode value)
{
    if (m_commitDescriptionMode == value)
        return;
    m_commitDescriptionMode = value;
    Q_EMIT commitDescriptionModeChanged();
}

void AppSettings::setAppearanceMode(AppearanceMode value)
{
    if (m_appearanceMode == value)
        return;
    m_appearanceMode = value;
    Q_EMIT appearanceModeChanged();
}

void AppSettings::setNamingStyle(NamingStyle value)
{
    if (m_namingStyle == value)
        return;
    m_namingStyle = value;
    Q_EMIT namingStyleChanged();
}

void AppSettings::setGithubToken(const QString& value)
{
    if (m_githubToken == value)
        return;
    if (!m_loaded)
        m_touchedSecrets.insert(QStringLiteral("github-pat"));
    m_githubToken = value;
    Q_EMIT githubTokenChanged();
}

void AppSettings::setGithubUsername(const QString& value)
{
    if (m_githubUsername == value)
        return;
    m_githubUsername = value;
    Q_EMIT githubUsernameChanged();
}

void AppSettings::setAutoBackupEnabled(bool value)
{
    if (m_autoBackupEnabled == value)
        return;
    m_autoBackupEnabled = value;
    Q_EMIT autoBackupEnabledChanged();
}

void AppSettings::setSnapshotName(const QString& value)
{
    if (m_snapshotName == value)
        return;
    m_snapshotName = value;
    Q_EMIT snapshotNameChanged();
}

void AppSettings::setHasConfirmedSnapshotIdentity(bool value)
{
    if (m_hasConfirmedSnapshotIdentity == value)
        return;
    m_hasConfirmedSnapshotIdentity = value;
    Q_EMIT hasConfirmedSnapshotIdentityChanged();
}

void AppSettings::setBitbucketEmail(const QString& value)
{
    if (m_bitbucketEmail == value)
        return;
    m_bitbucketEmail = value;
    Q_EMIT bitbucketEmailChanged();
}

void AppSettings::setBitbucketUsername(const QString& value)
{
    if (m_bitbucketUsername == value)
        return;
    m_bitbucketUsername = value;
    Q_EMIT bitbucketUsernameChanged();
}

void AppSettings::setBitbucketToken(const QString& value)
{
    if (m_bitbucketToken == value)
        return;
    if (!m_loaded)
        m_touchedSecrets.insert(QStringLiteral("bitbucket-token"));
    m_bitbucketToken = value;
    Q_EMIT bitbucketTokenChanged();
}

void AppSettings::setBitbucketDisplayName(const QString& value)
{
    if (m_bitbucketDisplayName == value)
        return;
    m_bitbucketDisplayName = value;
    Q_EMIT bitbucketDisplayNameChanged();
}

void AppSettings::setBitbucketAccountId(const QString& value)
{
    if (m_bitbucketAccountId == value)
        return;
    m_bitbucketAccountId = value;
    Q_EMIT bitbucketAccountIdChanged();
}

void AppSettings::setBitbucketWorkspace(const QString& value)
{
    if (m_bitbucketWorkspace == value)
        return;
    m_bitbucketWorkspace = value;
    Q_EMIT bitbucketWorkspaceChanged();
}

void AppSettings::setFtpHost(const QString& value)
{
    if (m_ftpHost == value)
        return;
    m_ftpHost = value;
    Q_EMIT ftpHostChanged();
}

void AppSettings::setFtpPort(const QString& value)
{
    if (m_ftpPort == value)
        return;
    m_ftpPort = value;
    Q_EMIT ftpPortChanged();
}

void AppSettings::setFtpUsername(const QString& value)
{
    if (m_ftpUsername == value)
        return;
    if (!m_loaded)
        m_touchedSecrets.insert(QStringLiteral("ftp-username"));
    m_ftpUsername = value;
    Q_EMIT ftpUsernameChanged();
}

void AppSettings::setFtpPassword(const QString& value)
{
    if (m_ftpPassword == value)
        return;
    if (!m_loaded)
        m_touchedSecrets.insert(QStringLiteral("ftp-password"));
    m_ftpPassword = value;
    Q_EMIT ftpPasswordChanged();
}

void AppSettings::setFtpProtocol(FTPProtocol value)
{
    if (m_ftpProtocol == value)
        return;
    m_ftpProtocol = value;
    Q_EMIT ftpProtocolChanged();
}

void AppSettings::setAutoPublishEnabled(bool value)
{
    if (m_autoPublishEnabled == value)
        return;
    m_autoPublishEnabled = value;
    Q_EMIT autoPublishEnabledChanged();
}

void AppSettings::setHasSeenKelveTooltip(bool value)
{
    if (m_hasSeenKelveTooltip == value)
        return;
    m_hasSeenKelveTooltip = value;
    Q_EMIT hasSeenKelveTooltipChanged();
}

void AppSettings::setHasSeenNudge(bool value)
{
    if (m_hasSeenNudge == value)
        return;
    m_hasSeenNudge = value;
    Q_EMIT hasSeenNudgeChanged();
}

void AppSettings::setHasSeenFeedbackPrompt(bool value)
{
    if (m_hasSeenFeedbackPrompt == value)
        return;
    m_hasSeenFeedbackPrompt = value;
    Q_EMIT hasSeenFeedbackPromptChanged();
}

void AppSettings::setHasSeenOnboarding(bool value)
{
    if (m_hasSeenOnboarding == value)
        return;
    m_hasSeenOnboarding = value;
    Q_EMIT hasSeenOnboardingChanged();
}

void AppSettings::setHasSeenPublishHint(bool value)
{
    if (m_hasSeenPublishHint == value)
        return;
    m_hasSeenPublishHint = value;
    Q_EMIT hasSeenPublishHintChanged();
}

void AppSettings::setTotalKelveCount(qint64 value)
{
    if (m_totalKelveCount == value)
        return;
    m_totalKelveCount = value;
    Q_EMIT totalKelveCountChanged();
}

void AppSettings::setHasSeenGraduationNudge(bool value)
{
    if (m_hasSeenGraduationNudge == value)
        return;
    m_hasSeenGraduationNudge = value;
    Q_EMIT hasSeenGraduationNudgeChanged();
}

void AppSettings::setHasSeenGitGraduationNudge(bool value)
{
    if (m_hasSeenGitGraduationNudge == value)
        return;
    m_hasSeenGitGraduationNudge = value;
    Q_EMIT hasSeenGitGraduationNudgeChanged();
}

void AppSettings::setTerminologyNudgesDisabled(bool value)
{
    if (m_terminologyNudgesDisabled == value)
        return;
    m_terminologyNudgesDisabled = value;
    Q_EMIT terminologyNudgesDisabledChanged();
}

void AppSettings::setShowKelveCelebration(bool value)
{
    if (m_showKelveCelebration == value)
        return;
    m_showKelveCelebration = value;
    Q_EMIT showKelveCelebrationChanged();
}

void AppSettings::setConsecutiveGoodMessages(qint64 value)
{
    if (m_consecutiveGoodMessages == value)
        return;
    m_consecutiveGoodMessages = value;
    Q_EMIT consecutiveGoodMessagesChanged();
}

void AppSettings::setKelveRemindersEnabled(bool value)
{
    if (m_kelveRemindersEnabled == value)
        return;
    m_kelveRemindersEnabled = value;
    Q_EMIT kelveRemindersEnabledChanged();
}

void AppSettings::setReminderIntervalHours(qint64 value)
{
    if (m_reminderIntervalHours == value)
        return;
    m_reminderIntervalHours = value;
    Q_EMIT reminderIntervalHoursChanged();
}

void AppSettings::setNotifyBackupFailed(bool value)
{
    if (m_notifyBackupFailed == value)
        return;
    m_notifyBackupFailed = value;
    Q_EMIT notifyBackupFailedChanged();
}

void AppSettings::setNotifyBackupSucceeded(bool value)
{
    if (m_notifyBackupSucceeded == value)
        return;
    m_notifyBackupSucceeded = value;
    Q_EMIT notifyBackupSucceededChanged();
}

void AppSettings::setNotifyLargeUnkelvedChanges(bool value)
{
    if (m_notifyLargeUnkelvedChanges == value)
        return;
    m_notifyLargeUnkelvedChanges = value;
    Q_EMIT notifyLargeUnkelvedChangesChanged();
}

bool AppSettings::hasAPIKey() const
{
    return !apiKey().trimmed().isEmpty();
}

bool AppSettings::isGitHubConnected() const
{
    return !githubToken().trimmed().isEmpty() && !githubUsername().isEmpty();
}

bool AppSettings::isBitbucketConnected() const
{
    return !bitbucketToken().trimmed().isEmpty() && !bitbucketWorkspace().isEmpty();
}

bool AppSettings::isFTPConfigured() const
{
    return !ftpHost().trimmed().isEmpty() && !ftpUsername().trimmed().isEmpty() && !ftpPassword().trimmed().isEmpty();
}

bool AppSettings::shouldShowGraduationNudge() const
{
    if (terminologyNudgesDisabled())
        return false;
    if (namingStyle() == NamingStyle::vimbo && totalKelveCount() > 24 && !hasSeenGraduationNudge())
        return true;
    if (namingStyle() == NamingStyle::both && totalKelveCount() > 49 && !hasSeenGitGraduationNudge())
        return true;
    return false;
}

std::optional<NamingStyle> AppSettings::nextGraduationStyle() const
{
    if (namingStyle() == NamingStyle::vimbo && totalKelveCount() > 24)
        return NamingStyle::both;
    if (namingStyle() == NamingStyle::both && totalKelveCount() > 49)
        return NamingStyle::git;
    return std::nullopt;
}

void AppSettings::load()
{
    QSettings& s = *m_defaults;
    setAiProvider(readChoice(s, QStringLiteral("vimbokelve.ai.provider"), AIProvider::claude));
    setCommitDescriptionMode(
        readChoice(s, QStringLiteral("vimbokelve.commitDescriptionMode"), CommitDescriptionMode::automatic));
    setAppearanceMode(readChoice(s, QStringLiteral("vimbokelve.appearance.mode"), AppearanceMode::system));
    setNamingStyle(readChoice(s, QStringLiteral("vimbokelve.naming.style"), NamingStyle::vimbo));
    setGithubUsername(readText(s, QStringLiteral("vimbokelve.github.username")));
    setAutoBackupEnabled(readFlag(s, QStringLiteral("vimbokelve.github.autoBackup"), false));
    setSnapshotName(readText(s, QStringLiteral("vimbokelve.snapshot.name")));
    setHasConfirmedSnapshotIdentity(readFlag(s, QStringLiteral("vimbokelve.snapshot.identityConfirmed"), false));
    setBitbucketEmail(readText(s, QStringLiteral("vimbokelve.bitbucket.email")));
    setBitbucketUsername(readText(s, QStringLiteral("vimbokelve.bitbucket.username")));
    setBitbucketDisplayName(readText(s, QStringLiteral("vimbokelve.bitbucket.displayName")));
    setBitbucketAccountId(readText(s, QStringLiteral("vimbokelve.bitbucket.accountId")));
    setBitbucketWorkspace(readText(s, QStringLiteral("vimbokelve.bitbucket.workspace")));
    setFtpHost(readText(s, QStringLiteral("vimbokelve.ftp.host")));
    setFtpPort(readText(s, QStringLiteral("vimbokelve.ftp.port")));
    setFtpProtocol(readChoice(s, QStringLiteral("vimbokelve.ftp.protocol"), FTPProtocol::ftp));
    setAutoPublishEnabled(readFlag(s, QStringLiteral("vimbokelve.ftp.autoPublish"), false));
    setHasSeenKelveTooltip(readFlag(s, QStringLiteral("vimbokelve.ux.hasSeenKelveTooltip"), false));
    setHasSeenNudge(readFlag(s, QStringLiteral("vimbokelve.ux.hasSeenNudge"), false));
    setHasSeenFeedbackPrompt(readFlag(s, QStringLiteral("vimbokelve.ux.hasSeenFeedbackPrompt"), false));
    setHasSeenOnboarding(readFlag(s, QStringLiteral("vimbokelve.ux.hasSeenOnboarding"), false));
    setHasSeenPublishHint(readFlag(s, QStringLiteral("vimbokelve.ux.hasSeenPublishHint"), false));
    setTotalKelveCount(readCount(s, QStringLiteral("vimbokelve.graduation.totalKelveCount")).value_or(0));
    setHasSeenGraduationNudge(readFlag(s, QStringLiteral("vimbokelve.graduation.hasSeenNudge"), false));
    setHasSeenGitGraduationNudge(readFlag(s, QStringLiteral("vimbokelve.graduation.hasSeenGitNudge"), false));
    setTerminologyNudgesDisabled(readFlag(s, QStringLiteral("vimbokelve.graduation.nudgesDisabled"), false));
    setShowKelveCelebration(readFlag(s, QStringLiteral("vimbokelve.ux.showKelveCelebration"), true));
    setConsecutiveGoodMessages(readCount(s, QStringLiteral("vimbokelve.ux.consecutiveGoodMessages")).value_or(0));
    setKelveRemindersEnabled(readFlag(s, QStringLiteral("vimbokelve.reminders.enabled"), false));
    const qint64 interval = readCount(s, QStringLiteral("vimbokelve.reminders.intervalHours")).value_or(4);
    setReminderIntervalHours(interval >= 1 ? interval : 4);
    setNotifyBackupFailed(readFlag(s, QStringLiteral("vimbokelve.notifications.backupFailed"), true));
    setNotifyBackupSucceeded(readFlag(s, QStringLiteral("vimbokelve.notifications.backupSucceeded"), false));
    setNotifyLargeUnkelvedChanges(readFlag(s, QStringLiteral("vimbokelve.notifications.largeUnkelvedChanges"), true));

    loadSecrets();
}

QCoro::Task<> AppSettings::loadSecrets()
{
    QPointer<AppSettings> self(this);
    struct Secret {
        QString account;
        void (AppSettings::*set)(const QString&);
    };
    const Secret secrets[] = {
        {kAccountApiKey, &AppSettings::setApiKey},
        {kAccountGitHub, &AppSettings::setGithubToken},
        {kAccountBitbucket, &AppSettings::setBitbucketToken},
        {kAccountFtpUser, &AppSettings::setFtpUsername},
        {kAccountFtpPassword, &AppSettings::setFtpPassword},
    };
    for (const Secret& secret : secrets) {
        const std::optional<QString> value = co_await KeychainHelper::load(secret.account);
        if (!self)
            co_return;
        if (m_touchedSecrets.contains(secret.account))
            continue;
        if (secret.account == kAccountFtpUser && value.value_or(QString()).isEmpty()) {
            // The user name used to live in the user defaults: move it into the keyring.
            const QString legacy = m_defaults->value(kLegacyFtpUserKey).toString();
            if (!legacy.isEmpty()) {
                setFtpUsername(legacy);
                const bool stored = co_await KeychainHelper::save(legacy, kAccountFtpUser);
                if (!self)
                    co_return;
                if (stored) // keep the old key when the keyring refused it, so nothing is lost
                    m_defaults->remove(kLegacyFtpUserKey);
                m_defaults->sync();
                continue;
            }
        }
        (this->*secret.set)(value.value_or(QString()));
    }
    m_loaded = true;
    m_touchedSecrets.clear();
    const auto deferred = std::exchange(m_deferredWrites, {});
    for (const auto& [account, trimmed] : deferred)
        startSecretWrite(account, trimmed);
    Q_EMIT loaded();
}

bool AppSettings::waitUntilLoaded(int timeoutMs)
{
    if (m_loaded)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &AppSettings::loaded, &loop, &QEventLoop::quit);
    loop.exec();
    return m_loaded;
}

QCoro::Task<> AppSettings::whenLoaded()
{
    if (!m_loaded)
        co_await qCoro(this, &AppSettings::loaded);
}

QCoro::Task<> AppSettings::whenSecretsWritten()
{
    if (!m_loaded)
        co_await qCoro(this, &AppSettings::loaded);
    while (m_pendingWrites > 0)
        co_await qCoro(this, &AppSettings::secretsWritten);
}

// The secret rule: the trimmed text is stored, an empty one removes the item.
void AppSettings::writeSecret(const QString& account, const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!m_loaded) {
        // Only a secret the user changed is worth writing; an untouched one still waits for its stored value.
        if (m_touchedSecrets.contains(account))
            m_deferredWrites.append({account, trimmed});
        return;
    }
    startSecretWrite(account, trimmed);
}

void AppSettings::startSecretWrite(const QString& account, const QString& trimmed)
{
    ++m_pendingWrites;
    QPointer<AppSettings> self(this);
    // Keyring jobs run one after another in the order they were started.
    [](QPointer<AppSettings> self, QString account, QString trimmed) -> QCoro::Task<> {
        if (trimmed.isEmpty())
            co_await KeychainHelper::remove(account);
        else
            co_await KeychainHelper::save(trimmed, account);
        if (self)
            self->finishSecretWrite();
    }(self, account, trimmed);
}

void AppSettings::finishSecretWrite()
{
    if (--m_pendingWrites == 0)
        Q_EMIT secretsWritten();
}

void AppSettings::save()
{
    QSettings& s = *m_defaults;
    s.setValue(QStringLiteral("vimbokelve.ai.provider"), toString(aiProvider()));
    writeSecret(kAccountApiKey, apiKey());
    s.setValue(QStringLiteral("vimbokelve.commitDescriptionMode"), toString(commitDescriptionMode()));
    s.setValue(QStringLiteral("vimbokelve.appearance.mode"), toString(appearanceMode()));
    s.setValue(QStringLiteral("vimbokelve.naming.style"), toString(namingStyle()));
    s.setValue(QStringLiteral("vimbokelve.ux.hasSeenKelveTooltip"), hasSeenKelveTooltip());
    s.setValue(QStringLiteral("vimbokelve.ux.hasSeenNudge"), hasSeenNudge());
    s.setValue(QStringLiteral("vimbokelve.ux.hasSeenFeedbackPrompt"), hasSeenFeedbackPrompt());
    s.setValue(QStringLiteral("vimbokelve.ux.hasSeenOnboarding"), hasSeenOnboarding());
    s.setValue(QStringLiteral("vimbokelve.ux.hasSeenPublishHint"), hasSeenPublishHint());
    s.setValue(QStringLiteral("vimbokelve.graduation.totalKelveCount"), totalKelveCount());
    s.setValue(QStringLiteral("vimbokelve.graduation.hasSeenNudge"), hasSeenGraduationNudge());
    s.setValue(QStringLiteral("vimbokelve.graduation.hasSeenGitNudge"), hasSeenGitGraduationNudge());
    s.setValue(QStringLiteral("vimbokelve.graduation.nudgesDisabled"), terminologyNudgesDisabled());
    s.setValue(QStringLiteral("vimbokelve.ux.showKelveCelebration"), showKelveCelebration());
    s.setValue(QStringLiteral("vimbokelve.ux.consecutiveGoodMessages"), consecutiveGoodMessages());
    s.setValue(QStringLiteral("vimbokelve.reminders.enabled"), kelveRemindersEnabled());
    s.setValue(QStringLiteral("vimbokelve.reminders.intervalHours"), reminderIntervalHours());
    s.setValue(QStringLiteral("vimbokelve.notifications.backupFailed"), notifyBackupFailed());
    s.setValue(QStringLiteral("vimbokelve.notifications.backupSucceeded"), notifyBackupSucceeded());
    s.setValue(QStringLiteral("vimbokelve.notifications.largeUnkelvedChanges"), notifyLargeUnkelvedChanges());
    s.sync();
}

void AppSettings::applyAppearance()
{
    switch (appearanceMode()) {
    case AppearanceMode::system: Appearance::apply(Appearance::Scheme::system); break;
    case AppearanceMode::light: Appearance::apply(Appearance::Scheme::light); break;
    case AppearanceMode::dark: Appearance::apply(Appearance::Scheme::dark); break;
    }
}

void AppSettings::saveGitHub()
{
    writeSecret(kAccountGitHub, githubToken());
    m_defaults->setValue(QStringLiteral("vimbokelve.github.username"), githubUsername());
    m_defaults->setValue(QStringLiteral("vimbokelve.github.autoBackup"), autoBackupEnabled());
    m_defaults->sync();
}

void AppSettings::saveSnapshotIdentity()
{
    m_defaults->setValue(QStringLiteral("vimbokelve.snapshot.name"), snapshotName());
    m_defaults->setValue(QStringLiteral("vimbokelve.snapshot.identityConfirmed"), hasConfirmedSnapshotIdentity());
    m_defaults->sync();
    if (snapshotName().isEmpty())
        return;
    // Reads the name current when the task runs; a failure is dropped.
    [](QPointer<AppSettings> self) -> QCoro::Task<> {
        if (!self || self->snapshotName().isEmpty())
            co_return;
        try {
            co_await GitService::setGlobalConfig(QStringLiteral("user.name"), self->snapshotName());
        } catch (const std::exception&) {
        }
    }(QPointer<AppSettings>(this));
}

void AppSettings::saveBitbucket()
{
    writeSecret(kAccountBitbucket, bitbucketToken());
    QSettings& s = *m_defaults;
    s.setValue(QStringLiteral("vimbokelve.bitbucket.email"), bitbucketEmail());
    s.setValue(QStringLiteral("vimbokelve.bitbucket.username"), bitbucketUsername());
    s.setValue(QStringLiteral("vimbokelve.bitbucket.displayName"), bitbucketDisplayName());
    s.setValue(QStringLiteral("vimbokelve.bitbucket.accountId"), bitbucketAccountId());
    s.setValue(QStringLiteral("vimbokelve.bitbucket.workspace"), bitbucketWorkspace());
    s.sync();
}

void AppSettings::saveFTP()
{
    writeSecret(kAccountFtpUser, ftpUsername());
    writeSecret(kAccountFtpPassword, ftpPassword());
    QSettings& s = *m_defaults;
    s.setValue(QStringLiteral("vimbokelve.ftp.host"), ftpHost());
    s.setValue(QStringLiteral("vimbokelve.ftp.port"), ftpPort());
    s.setValue(QStringLiteral("vimbokelve.ftp.protocol"), toString(ftpProtocol()));
    s.setValue(QStringLiteral("vimbokelve.ftp.autoPublish"), autoPublishEnabled());
    s.sync();
}

void AppSettings::clearFTP()
{
    setFtpHost(QString());
    setFtpPort(QString());
    setFtpUsername(QString());
    setFtpPassword(QString());
    setFtpProtocol(FTPProtocol::ftp);
    setAutoPublishEnabled(false);
    saveFTP();
}
