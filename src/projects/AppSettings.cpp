#include "projects/AppSettings.h"

#include "git/GitRemote.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>
#include <functional>
#include <qcoro/qcorosignal.h>
#include <type_traits>
#include <vector>

namespace {
const QString kAccountApiKey = QStringLiteral("ai-api-key");
const QString kAccountGitHub = QStringLiteral("github-pat");
const QString kAccountBitbucket = QStringLiteral("bitbucket-token");
const QString kAccountFtpUser = QStringLiteral("ftp-username");
const QString kAccountFtpPassword = QStringLiteral("ftp-password");
const QString kLegacyFtpUserKey = QStringLiteral("vimbokelve.ftp.username");
const QString kApiKeyProviderKey = QStringLiteral("vimbokelve.ai.keyProvider");

// Which save operation writes a value.
enum class Owner { save, gitHub, snapshotIdentity, bitbucket, ftp };

// A value the user-defaults store holds, read back; nothing when absent or unreadable.
template <typename T> std::optional<T> parse(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    const QString text = v.toString();
    if constexpr (std::is_same_v<T, QString>) {
        return text;
    } else if constexpr (std::is_same_v<T, bool>) {
        // INI keeps booleans as "true"/"false".
        const QString flag = text.trimmed().toLower();
        if (flag == QLatin1String("true") || flag == QLatin1String("1"))
            return true;
        if (flag == QLatin1String("false") || flag == QLatin1String("0"))
            return false;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, qint64>) {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    } else {
        return fromString<T>(text);
    }
}

template <typename T> QVariant stored(const T& value)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, qint64>)
        return QVariant::fromValue(value);
    else
        return toString(value);
}

// One setting: its user-defaults key (for a secret, its keyring account), the save operation that writes it, and
// how it is read and written. Its default lives here and nowhere else.
struct Row {
    QString key;
    Owner owner;
    bool secret = false;
    std::function<void(AppSettings&, const QVariant&)> load; // the stored value (invalid when absent)
    std::function<QVariant(const AppSettings&)> value;       // what is stored
};

template <typename T, typename Setter>
Row plain(const char* key, Owner owner, T (AppSettings::*get)() const, Setter set, T fallback,
          bool (*valid)(const T&) = nullptr)
{
    return {QString::fromLatin1(key), owner, false,
            [=](AppSettings& settings, const QVariant& v) {
                std::optional<T> read = parse<T>(v);
                if (!read || (valid && !valid(*read)))
                    read = fallback;
                (settings.*set)(*read);
            },
            [=](const AppSettings& settings) { return stored((settings.*get)()); }};
}

Row secret(const QString& account, Owner owner, QString (AppSettings::*get)() const,
           void (AppSettings::*set)(const QString&))
{
    return {account, owner, true, [=](AppSettings& settings, const QVariant& v) { (settings.*set)(v.toString()); },
            [=](const AppSettings& settings) { return QVariant((settings.*get)()); }};
}

QString trimLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u'\n' || text.at(start) == u'\r'))
        ++start;
    while (end > start && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    return text.mid(start, end - start);
}

bool atLeastOneHour(const qint64& hours)
{
    return hours >= 1;
}

const std::vector<Row>& rows()
{
    using S = AppSettings;
    static const std::vector<Row> table = {
        plain("vimbokelve.ai.provider", Owner::save, &S::aiProvider, &S::setAiProvider, AIProvider::claude),
        secret(kAccountApiKey, Owner::save, &S::apiKey, &S::setApiKey),
        plain("vimbokelve.commitDescriptionMode", Owner::save, &S::commitDescriptionMode,
              &S::setCommitDescriptionMode, CommitDescriptionMode::automatic),
        plain("vimbokelve.appearance.mode", Owner::save, &S::appearanceMode, &S::setAppearanceMode,
              AppearanceMode::system),
        plain("vimbokelve.naming.style", Owner::save, &S::namingStyle, &S::setNamingStyle, NamingStyle::vimbo),
        plain("vimbokelve.ux.hasSeenKelveTooltip", Owner::save, &S::hasSeenKelveTooltip, &S::setHasSeenKelveTooltip,
              false),
        plain("vimbokelve.ux.hasSeenNudge", Owner::save, &S::hasSeenNudge, &S::setHasSeenNudge, false),
        plain("vimbokelve.ux.hasSeenFeedbackPrompt", Owner::save, &S::hasSeenFeedbackPrompt,
              &S::setHasSeenFeedbackPrompt, false),
        plain("vimbokelve.ux.hasSeenOnboarding", Owner::save, &S::hasSeenOnboarding, &S::setHasSeenOnboarding, false),
        plain("vimbokelve.ux.hasSeenPublishHint", Owner::save, &S::hasSeenPublishHint, &S::setHasSeenPublishHint,
              false),
        plain("vimbokelve.graduation.totalKelveCount", Owner::save, &S::totalKelveCount, &S::setTotalKelveCount,
              qint64(0)),
        plain("vimbokelve.graduation.hasSeenNudge", Owner::save, &S::hasSeenGraduationNudge,
              &S::setHasSeenGraduationNudge, false),
        plain("vimbokelve.graduation.hasSeenGitNudge", Owner::save, &S::hasSeenGitGraduationNudge,
              &S::setHasSeenGitGraduationNudge, false),
        plain("vimbokelve.graduation.nudgesDisabled", Owner::save, &S::terminologyNudgesDisabled,
              &S::setTerminologyNudgesDisabled, false),
        plain("vimbokelve.ux.showKelveCelebration", Owner::save, &S::showKelveCelebration,
              &S::setShowKelveCelebration, true),
        plain("vimbokelve.ux.consecutiveGoodMessages", Owner::save, &S::consecutiveGoodMessages,
              &S::setConsecutiveGoodMessages, qint64(0)),
        plain("vimbokelve.reminders.enabled", Owner::save, &S::kelveRemindersEnabled, &S::setKelveRemindersEnabled,
              false),
        plain("vimbokelve.reminders.intervalHours", Owner::save, &S::reminderIntervalHours,
              &S::setReminderIntervalHours, qint64(4), &atLeastOneHour),
        plain("vimbokelve.notifications.backupFailed", Owner::save, &S::notifyBackupFailed, &S::setNotifyBackupFailed,
              true),
        plain("vimbokelve.notifications.backupSucceeded", Owner::save, &S::notifyBackupSucceeded,
              &S::setNotifyBackupSucceeded, false),
        plain("vimbokelve.notifications.largeUnkelvedChanges", Owner::save, &S::notifyLargeUnkelvedChanges,
              &S::setNotifyLargeUnkelvedChanges, true),

        secret(kAccountGitHub, Owner::gitHub, &S::githubToken, &S::setGithubToken),
        plain("vimbokelve.github.username", Owner::gitHub, &S::githubUsername, &S::setGithubUsername, QString()),
        plain("vimbokelve.github.autoBackup", Owner::gitHub, &S::autoBackupEnabled, &S::setAutoBackupEnabled, false),

        plain("vimbokelve.snapshot.name", Owner::snapshotIdentity, &S::snapshotName, &S::setSnapshotName, QString()),
        plain("vimbokelve.snapshot.identityConfirmed", Owner::snapshotIdentity, &S::hasConfirmedSnapshotIdentity,
              &S::setHasConfirmedSnapshotIdentity, false),

        secret(kAccountBitbucket, Owner::bitbucket, &S::bitbucketToken, &S::setBitbucketToken),
        plain("vimbokelve.bitbucket.email", Owner::bitbucket, &S::bitbucketEmail, &S::setBitbucketEmail, QString()),
        plain("vimbokelve.bitbucket.username", Owner::bitbucket, &S::bitbucketUsername, &S::setBitbucketUsername,
              QString()),
        plain("vimbokelve.bitbucket.displayName", Owner::bitbucket, &S::bitbucketDisplayName,
              &S::setBitbucketDisplayName, QString()),
        plain("vimbokelve.bitbucket.accountId", Owner::bitbucket, &S::bitbucketAccountId, &S::setBitbucketAccountId,
              QString()),
        plain("vimbokelve.bitbucket.workspace", Owner::bitbucket, &S::bitbucketWorkspace, &S::setBitbucketWorkspace,
              QString()),
        plain("vimbokelve.bitbucket.verified", Owner::bitbucket, &S::bitbucketVerified, &S::setBitbucketVerified,
              true),

        secret(kAccountFtpUser, Owner::ftp, &S::ftpUsername, &S::setFtpUsername),
        secret(kAccountFtpPassword, Owner::ftp, &S::ftpPassword, &S::setFtpPassword),
        plain("vimbokelve.ftp.host", Owner::ftp, &S::ftpHost, &S::setFtpHost, QString()),
        plain("vimbokelve.ftp.port", Owner::ftp, &S::ftpPort, &S::setFtpPort, QString()),
        plain("vimbokelve.ftp.protocol", Owner::ftp, &S::ftpProtocol, &S::setFtpProtocol, FTPProtocol::ftp),
        plain("vimbokelve.ftp.autoPublish", Owner::ftp, &S::autoPublishEnabled, &S::setAutoPublishEnabled, false),
    };
    return table;
}
}

AppSettings::AppSettings(QObject* parent) : QObject(parent), m_defaults(UserDefaults::open())
{
    load();
}

AppSettings::~AppSettings() = default;

namespace {
// Writes `value` and notifies when it differs.
template <typename T, typename V> bool change(AppSettings& settings, T& member, V&& value, void (AppSettings::*changed)())
{
    if (member == value)
        return false;
    member = std::forward<V>(value);
    (settings.*changed)();
    return true;
}
}

#define VK_PLAIN(Setter, member, Type, signal) \
    void AppSettings::Setter(Type value) { change(*this, member, value, &AppSettings::signal); }
// A secret written before the keyring answered wins over the value read late.
#define VK_SECRET(Setter, member, account, signal) \
    void AppSettings::Setter(const QString& value)                                                               \
    {                                                                                                            \
        if (member == value)                                                                                     \
            return;                                                                                              \
        if (!m_loaded)                                                                                           \
            m_touchedSecrets.insert(account);                                                                    \
        change(*this, member, value, &AppSettings::signal);                                                     \
    }

void AppSettings::setAiProvider(AIProvider value)
{
    if (m_aiProvider == value)
        return;
    // A key kept from before keeps belonging to the provider it was typed for.
    if (m_apiKeyProvider.isEmpty() && !m_apiKey.trimmed().isEmpty())
        setApiKeyProvider(toString(m_aiProvider));
    m_aiProvider = value;
    Q_EMIT aiProviderChanged();
}

VK_SECRET(setApiKey, m_apiKey, kAccountApiKey, apiKeyChanged)
VK_PLAIN(setCommitDescriptionMode, m_commitDescriptionMode, CommitDescriptionMode, commitDescriptionModeChanged)
VK_PLAIN(setAppearanceMode, m_appearanceMode, AppearanceMode, appearanceModeChanged)
VK_PLAIN(setNamingStyle, m_namingStyle, NamingStyle, namingStyleChanged)
VK_SECRET(setGithubToken, m_githubToken, kAccountGitHub, githubTokenChanged)
VK_PLAIN(setGithubUsername, m_githubUsername, const QString&, githubUsernameChanged)
VK_PLAIN(setAutoBackupEnabled, m_autoBackupEnabled, bool, autoBackupEnabledChanged)
VK_PLAIN(setSnapshotName, m_snapshotName, const QString&, snapshotNameChanged)
VK_PLAIN(setHasConfirmedSnapshotIdentity, m_hasConfirmedSnapshotIdentity, bool, hasConfirmedSnapshotIdentityChanged)
VK_PLAIN(setBitbucketEmail, m_bitbucketEmail, const QString&, bitbucketEmailChanged)
VK_PLAIN(setBitbucketUsername, m_bitbucketUsername, const QString&, bitbucketUsernameChanged)
VK_SECRET(setBitbucketToken, m_bitbucketToken, kAccountBitbucket, bitbucketTokenChanged)
VK_PLAIN(setBitbucketDisplayName, m_bitbucketDisplayName, const QString&, bitbucketDisplayNameChanged)
VK_PLAIN(setBitbucketAccountId, m_bitbucketAccountId, const QString&, bitbucketAccountIdChanged)
VK_PLAIN(setBitbucketWorkspace, m_bitbucketWorkspace, const QString&, bitbucketWorkspaceChanged)
VK_PLAIN(setBitbucketVerified, m_bitbucketVerified, bool, bitbucketVerifiedChanged)
VK_PLAIN(setFtpHost, m_ftpHost, const QString&, ftpHostChanged)
VK_PLAIN(setFtpPort, m_ftpPort, const QString&, ftpPortChanged)
VK_SECRET(setFtpUsername, m_ftpUsername, kAccountFtpUser, ftpUsernameChanged)
VK_SECRET(setFtpPassword, m_ftpPassword, kAccountFtpPassword, ftpPasswordChanged)
VK_PLAIN(setFtpProtocol, m_ftpProtocol, FTPProtocol, ftpProtocolChanged)
VK_PLAIN(setAutoPublishEnabled, m_autoPublishEnabled, bool, autoPublishEnabledChanged)
VK_PLAIN(setHasSeenKelveTooltip, m_hasSeenKelveTooltip, bool, hasSeenKelveTooltipChanged)
VK_PLAIN(setHasSeenNudge, m_hasSeenNudge, bool, hasSeenNudgeChanged)
VK_PLAIN(setHasSeenFeedbackPrompt, m_hasSeenFeedbackPrompt, bool, hasSeenFeedbackPromptChanged)
VK_PLAIN(setHasSeenOnboarding, m_hasSeenOnboarding, bool, hasSeenOnboardingChanged)
VK_PLAIN(setHasSeenPublishHint, m_hasSeenPublishHint, bool, hasSeenPublishHintChanged)
VK_PLAIN(setTotalKelveCount, m_totalKelveCount, qint64, totalKelveCountChanged)
VK_PLAIN(setHasSeenGraduationNudge, m_hasSeenGraduationNudge, bool, hasSeenGraduationNudgeChanged)
VK_PLAIN(setHasSeenGitGraduationNudge, m_hasSeenGitGraduationNudge, bool, hasSeenGitGraduationNudgeChanged)
VK_PLAIN(setTerminologyNudgesDisabled, m_terminologyNudgesDisabled, bool, terminologyNudgesDisabledChanged)
VK_PLAIN(setShowKelveCelebration, m_showKelveCelebration, bool, showKelveCelebrationChanged)
VK_PLAIN(setConsecutiveGoodMessages, m_consecutiveGoodMessages, qint64, consecutiveGoodMessagesChanged)
VK_PLAIN(setKelveRemindersEnabled, m_kelveRemindersEnabled, bool, kelveRemindersEnabledChanged)
VK_PLAIN(setReminderIntervalHours, m_reminderIntervalHours, qint64, reminderIntervalHoursChanged)
VK_PLAIN(setNotifyBackupFailed, m_notifyBackupFailed, bool, notifyBackupFailedChanged)
VK_PLAIN(setNotifyBackupSucceeded, m_notifyBackupSucceeded, bool, notifyBackupSucceededChanged)
VK_PLAIN(setNotifyLargeUnkelvedChanges, m_notifyLargeUnkelvedChanges, bool, notifyLargeUnkelvedChangesChanged)

#undef VK_PLAIN
#undef VK_SECRET

void AppSettings::setApiKeyProvider(const QString& raw)
{
    change(*this, m_apiKeyProvider, raw, &AppSettings::apiKeyProviderChanged);
}

std::optional<AIProvider> AppSettings::apiKeyProvider() const
{
    return fromString<AIProvider>(m_apiKeyProvider);
}

bool AppSettings::apiKeyNeedsConfirmation() const
{
    const std::optional<AIProvider> owner = apiKeyProvider();
    return !apiKey().trimmed().isEmpty() && owner && *owner != aiProvider();
}

void AppSettings::confirmApiKeyForProvider()
{
    setApiKeyProvider(toString(aiProvider()));
}

bool AppSettings::hasAPIKey() const
{
    return !apiKey().trimmed().isEmpty() && !apiKeyNeedsConfirmation();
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
    for (const Row& row : rows()) {
        if (!row.secret)
            row.load(*this, m_defaults->value(row.key));
    }
    const QString keyProvider = m_defaults->value(kApiKeyProviderKey).toString();
    setApiKeyProvider(fromString<AIProvider>(keyProvider) ? keyProvider : QString());
    loadSecrets();
}

QCoro::Task<> AppSettings::loadSecrets()
{
    QPointer<AppSettings> self(this);
    for (const Row& secret : rows()) {
        if (!secret.secret)
            continue;
        const std::optional<QString> value = co_await KeychainHelper::load(secret.key);
        if (!self)
            co_return;
        if (m_touchedSecrets.contains(secret.key))
            continue;
        if (secret.key == kAccountFtpUser && value.value_or(QString()).isEmpty()) {
            // The user name used to live in the user defaults: move it into the keyring.
            const QString legacy = m_defaults->value(kLegacyFtpUserKey).toString();
            if (!legacy.isEmpty()) {
                setFtpUsername(legacy);
                const bool stored = co_await KeychainHelper::save(legacy, kAccountFtpUser);
                if (!self)
                    co_return;
                if (stored) // keep the old key when the keyring refused it, so nothing is lost
                    m_defaults->remove(kLegacyFtpUserKey);
                UserDefaults::save(*m_defaults);
                continue;
            }
        }
        secret.load(*this, value.value_or(QString()));
    }
    m_loaded = true;
    m_touchedSecrets.clear();
    const auto deferred = std::exchange(m_deferredWrites, {});
    for (const auto& [account, trimmed] : deferred)
        startSecretWrite(account, trimmed);
    Q_EMIT loaded();
}

QCoro::Task<bool> AppSettings::whenLoaded(std::chrono::milliseconds timeout)
{
    if (m_loaded)
        co_return true;
    QPointer<AppSettings> self(this);
    co_await qCoro(this, &AppSettings::loaded, timeout);
    co_return self && self->m_loaded;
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
    // A password keeps its blanks; only line breaks around it go.
    const QString trimmed = account == kAccountFtpPassword ? trimLineBreaks(value) : value.trimmed();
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
    // One job per account at a time; values saved meanwhile wait, and only the last of them is written.
    if (m_writingSecrets.contains(account)) {
        if (!m_queuedSecrets.contains(account))
            ++m_pendingWrites;
        m_queuedSecrets.insert(account, trimmed);
        return;
    }
    ++m_pendingWrites;
    m_writingSecrets.insert(account);
    [](QPointer<AppSettings> self, QString account, QString trimmed) -> QCoro::Task<> {
        const bool ok = trimmed.isEmpty() ? co_await KeychainHelper::remove(account)
                                          : co_await KeychainHelper::save(trimmed, account);
        if (self)
            self->finishSecretWrite(account, ok);
    }(QPointer<AppSettings>(this), account, trimmed);
}

void AppSettings::finishSecretWrite(const QString& account, bool ok)
{
    m_writingSecrets.remove(account);
    --m_pendingWrites;
    if (m_queuedSecrets.contains(account)) {
        const QString next = m_queuedSecrets.take(account);
        --m_pendingWrites; // counted again when it starts
        startSecretWrite(account, next);
        return;
    }
    if (ok)
        m_failedSecrets.remove(account);
    else
        m_failedSecrets.insert(account);
    Q_EMIT secretWriteFinished(account, ok);
    if (m_pendingWrites == 0)
        Q_EMIT secretsWritten();
}

// Writes the rows `owner` keeps: plain values into the user defaults, secrets into the keyring.
void AppSettings::saveRows(int owner)
{
    for (const Row& row : rows()) {
        if (int(row.owner) != owner)
            continue;
        if (row.secret)
            writeSecret(row.key, row.value(*this).toString());
        else
            m_defaults->setValue(row.key, row.value(*this));
    }
    UserDefaults::save(*m_defaults);
}

void AppSettings::save()
{
    if (m_apiKeyProvider.isEmpty())
        m_defaults->remove(kApiKeyProviderKey);
    else
        m_defaults->setValue(kApiKeyProviderKey, m_apiKeyProvider);
    saveRows(int(Owner::save));
}

void AppSettings::applyAppearance()
{
    Q_EMIT appearanceApplyRequested();
}

void AppSettings::saveGitHub()
{
    saveRows(int(Owner::gitHub));
}

void AppSettings::saveSnapshotIdentity()
{
    saveRows(int(Owner::snapshotIdentity));
    if (snapshotName().isEmpty())
        return;
    // git locks its config file while writing: one write at a time, the last name saved wins.
    if (m_writingSnapshotName) {
        m_snapshotNameQueued = true;
        return;
    }
    writeSnapshotName();
}

QCoro::Task<> AppSettings::writeSnapshotName()
{
    QPointer<AppSettings> self(this);
    m_writingSnapshotName = true;
    bool ok = true;
    do {
        m_snapshotNameQueued = false;
        const QString name = snapshotName();
        if (name.isEmpty())
            break;
        try {
            co_await GitService::setGlobalConfig(QStringLiteral("user.name"), name);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
        if (!self)
            co_return;
    } while (m_snapshotNameQueued);
    m_writingSnapshotName = false;
    m_snapshotNameWriteFailed = !ok;
    Q_EMIT snapshotNameWriteFinished(ok);
}

void AppSettings::saveBitbucket()
{
    saveRows(int(Owner::bitbucket));
}

void AppSettings::saveFTP()
{
    saveRows(int(Owner::ftp));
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
