/*
 * Holds the settings in memory and carries each change to its store: plain values go to the user
 * defaults within the setter, secrets to the keyring through asynchronous jobs. The setters are
 * generated from the settings table and notify through assign(). Until loadSecrets() has finished,
 * changed secrets are marked as touched and their writes deferred; after that, each account has at
 * most one job running and one value queued. The snapshot name is written to git's global config
 * in a similar way, one write at a time. The coroutines that touch members after a wait hold a
 * QPointer, because the object may be gone by then.
 */
#include "projects/AppSettings.h"

#include "git/GitRemote.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/StoredValues.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <vector>

namespace {
const QString kAccountFtpUser = QStringLiteral("ftp-username");
const QString kAccountFtpPassword = QStringLiteral("ftp-password");
const QString kLegacyFtpUserKey = QStringLiteral("vimbokelve.ftp.username");
const QString kApiKeyProviderKey = QStringLiteral("vimbokelve.ai.keyProvider");

// What a table row's `accepts` column names.
template <typename T> bool anyValue(const T&)
{
    return true;
}

bool atLeastOne(const qint64& value)
{
    return value >= 1;
}

// The stored value, or `fallback` when there is none or `accepts` refuses it.
template <typename T> T readStored(const QVariant& v, T fallback, bool (*accepts)(const T&))
{
    // With atLeastOne, a stored 0 is refused and the fallback is used; the store itself is left as
    // it is.
    const std::optional<T> read = StoredValues::parse<T>(v);
    return read && accepts(*read) ? *read : fallback;
}

QString trimLineBreaks(const QString& text)
{
    // Blanks stay: a line break, " pw " and another line break give " pw ". Text made only of line
    // breaks gives an empty string, as the second loop stops at `start`.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u'\n' || text.at(start) == u'\r'))
        ++start;
    while (end > start && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    return text.mid(start, end - start);
}
}

AppSettings::AppSettings(QObject* parent, SecretsRead read) : QObject(parent), m_defaults(UserDefaults::open())
{
    // Loading sets the members directly, without signals, and the connections are made further
    // down, so reading a stored name does not start a git write.
    loadPlain();
    if (read == SecretsRead::atOnce)
        readSecrets();
    // The public name is git's global name too.
    connect(this, &AppSettings::snapshotNameChanged, this, &AppSettings::writeGitName);
    // The signal also comes when the confirmation is withdrawn, which must not write.
    connect(this, &AppSettings::hasConfirmedSnapshotIdentityChanged, this, [this] {
        if (m_hasConfirmedSnapshotIdentity)
            writeGitName();
    });
}

AppSettings::~AppSettings() = default;

// Writes `value` and notifies when it differs.
template <typename T, typename V> bool AppSettings::assign(T& member, V&& value, void (AppSettings::*changed)())
{
    // An equal value returns false and emits nothing. Otherwise the member is set before the
    // signal, so a slot that calls the getter sees the new value.
    if (member == value)
        return false;
    member = std::forward<V>(value);
    (this->*changed)();
    return true;
}

void AppSettings::storePlain(const char* key, const QVariant& value)
{
    m_defaults->setValue(QLatin1String(key), value);
    UserDefaults::save(*m_defaults);
}

// A changed value is stored at once. A secret written before the keyring answered wins over the value read late.
#define VK_PLAIN_SETTER(Type, get, set, key, fallback, accepts)                                                    \
    void AppSettings::set(Arg<Type> value)                                                                         \
    {                                                                                                              \
        if (m_##get == value)                                                                                      \
            return;                                                                                                \
        settingWillChange(m_##get);                                                                                \
        assign(m_##get, value, &AppSettings::get##Changed);                                                        \
        storePlain(key, StoredValues::stored(m_##get));                                                            \
    }
// The account is marked as touched before writeSecret() runs, because that defers only touched
// accounts and loadSecrets() skips them.
#define VK_SECRET_SETTER(get, set, account)                                                                        \
    void AppSettings::set(const QString& value)                                                                    \
    {                                                                                                              \
        if (m_##get == value)                                                                                      \
            return;                                                                                                \
        if (!m_loaded)                                                                                             \
            m_touchedSecrets.insert(QStringLiteral(account));                                                      \
        assign(m_##get, value, &AppSettings::get##Changed);                                                        \
        writeSecret(QStringLiteral(account), m_##get);                                                             \
    }
// The plain setter calls settingWillChange() while the old value is still in place. Overload
// resolution picks the provider version for an AIProvider and the empty template for other types.
VK_PLAIN_SETTINGS(VK_PLAIN_SETTER)
VK_SECRET_SETTINGS(VK_SECRET_SETTER)
#undef VK_PLAIN_SETTER
#undef VK_SECRET_SETTER

// A key kept from before keeps belonging to the provider it was typed for.
void AppSettings::settingWillChange(const AIProvider& oldProvider)
{
    // Without this record, an ownerless key would count as the new provider's after the switch.
    // With it, apiKeyNeedsConfirmation() turns true once the provider differs.
    if (m_apiKeyProvider.isEmpty() && !m_apiKey.trimmed().isEmpty())
        setApiKeyProvider(toString(oldProvider));
}

void AppSettings::setApiKeyProvider(const QString& raw)
{
    if (!assign(m_apiKeyProvider, raw, &AppSettings::apiKeyProviderChanged))
        return;
    // No owner is stored as a missing key, which loadPlain() reads back as empty.
    if (m_apiKeyProvider.isEmpty())
        m_defaults->remove(kApiKeyProviderKey);
    else
        m_defaults->setValue(kApiKeyProviderKey, m_apiKeyProvider);
    UserDefaults::save(*m_defaults);
}

std::optional<AIProvider> AppSettings::apiKeyProvider() const
{
    return fromString<AIProvider>(m_apiKeyProvider);
}

bool AppSettings::apiKeyNeedsConfirmation() const
{
    const std::optional<AIProvider> owner = apiKeyProvider();
    // A key without a recorded owner counts as the current provider's and needs no confirmation.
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
    // The port is not required: host, user name and password are enough.
    return !ftpHost().trimmed().isEmpty() && !ftpUsername().trimmed().isEmpty() && !ftpPassword().trimmed().isEmpty();
}

bool AppSettings::shouldShowGraduationNudge() const
{
    if (terminologyNudgesDisabled())
        return false;
    // The nudge starts at 25 kelves in the vimbo style and at 50 in the both style. A vimbo user
    // with 60 who has seen the first nudge gets none, since the second test needs the other style.
    if (namingStyle() == NamingStyle::vimbo && totalKelveCount() > 24 && !hasSeenGraduationNudge())
        return true;
    if (namingStyle() == NamingStyle::both && totalKelveCount() > 49 && !hasSeenGitGraduationNudge())
        return true;
    return false;
}

NamingStyle namingStyleOf(const AppSettings* settings)
{
    return settings ? settings->namingStyle() : NamingStyle::vimbo;
}

std::optional<NamingStyle> AppSettings::nextGraduationStyle() const
{
    // Moves one level at a time and ignores the seen and disabled flags: 60 kelves in the vimbo
    // style give both, not git.
    if (namingStyle() == NamingStyle::vimbo && totalKelveCount() > 24)
        return NamingStyle::both;
    if (namingStyle() == NamingStyle::both && totalKelveCount() > 49)
        return NamingStyle::git;
    return std::nullopt;
}

void AppSettings::loadPlain()
{
#define VK_LOAD(Type, get, set, key, fallback, accepts)                                                            \
    m_##get = readStored<Type>(m_defaults->value(QLatin1String(key)), fallback, &accepts);
    VK_PLAIN_SETTINGS(VK_LOAD)
#undef VK_LOAD
    const QString keyProvider = m_defaults->value(kApiKeyProviderKey).toString();
    // An unrecognised provider is dropped, so the key is treated as having no recorded owner.
    if (fromString<AIProvider>(keyProvider))
        m_apiKeyProvider = keyProvider;
}

void AppSettings::readSecrets()
{
    // The flag is set before the reading starts, so a second call does nothing even while the
    // first is still waiting.
    if (!std::exchange(m_secretsRequested, true))
        loadSecrets();
}

QCoro::Task<> AppSettings::loadSecrets()
{
    // Each row ties an account to its member and change signal, so one loop can fill in every
    // secret.
    struct Secret {
        QString account;
        QString AppSettings::*member;
        void (AppSettings::*changed)();
    };
#define VK_SECRET_ROW(get, set, account) {QStringLiteral(account), &AppSettings::m_##get, &AppSettings::get##Changed},
    const std::vector<Secret> secrets = {VK_SECRET_SETTINGS(VK_SECRET_ROW)};
#undef VK_SECRET_ROW
    QPointer<AppSettings> self(this);
    for (const Secret& secret : secrets) {
        const std::optional<QString> value = co_await KeychainHelper::load(secret.account);
        if (!self)
            co_return;
        // Checked after the wait, because a setter may have run while the keyring was answering.
        if (m_touchedSecrets.contains(secret.account))
            continue;
        if (secret.account == kAccountFtpUser && value.value_or(QString()).isEmpty()) {
            // The user name used to live in the user defaults: move it into the keyring.
            const QString legacy = m_defaults->value(kLegacyFtpUserKey).toString();
            if (!legacy.isEmpty()) {
                assign(m_ftpUsername, legacy, &AppSettings::ftpUsernameChanged);
                const bool stored = co_await KeychainHelper::save(legacy, kAccountFtpUser);
                if (!self)
                    co_return;
                if (stored) // keep the old key when the keyring refused it, so nothing is lost
                    m_defaults->remove(kLegacyFtpUserKey);
                UserDefaults::save(*m_defaults);
                // The assignment below would replace the name just moved with the keyring's empty
                // value.
                continue;
            }
        }
        // An account without a value reads as empty text.
        assign(this->*secret.member, value.value_or(QString()), secret.changed);
    }
    // From here on setters write directly. The deferred values start in the order they were set,
    // so if an account appears twice, its later value is the one that ends up stored.
    m_loaded = true;
    m_touchedSecrets.clear();
    const auto deferred = std::exchange(m_deferredWrites, {});
    for (const auto& [account, trimmed] : deferred)
        startSecretWrite(account, trimmed);
    // Emitted after the deferred writes have started, so whenSecretsWritten(), which may be
    // waiting for this signal, finds them counted.
    Q_EMIT loaded();
}

QCoro::Task<bool> AppSettings::whenLoaded(std::chrono::milliseconds timeout)
{
    if (m_loaded)
        co_return true;
    QPointer<AppSettings> self(this);
    co_await qCoro(this, &AppSettings::loaded, timeout);
    // The wait may have ended by timeout, so the flag itself decides, and it is read only if the
    // object still exists.
    co_return self && self->m_loaded;
}

QCoro::Task<> AppSettings::whenLoaded()
{
    if (!m_loaded)
        co_await qCoro(this, &AppSettings::loaded);
}

QCoro::Task<> AppSettings::whenSecretsWritten()
{
    // Deferred writes are not in m_pendingWrites yet, so the count means nothing until loading is
    // done.
    if (!m_loaded)
        co_await qCoro(this, &AppSettings::loaded);
    // Tested again after each signal, because another write may have started before this coroutine
    // resumes.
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
        // A queued account counts once, however often its value changes. Saving a, b and c in
        // quick succession starts a, queues b with the count at 2, then replaces b by c with the
        // count still 2; b is never written.
        if (!m_queuedSecrets.contains(account))
            ++m_pendingWrites;
        m_queuedSecrets.insert(account, trimmed);
        return;
    }
    ++m_pendingWrites;
    m_writingSecrets.insert(account);
    // Account and text are passed by value, so they stay valid in the coroutine after the caller's
    // references are gone. An empty text removes the keyring item.
    [](QPointer<AppSettings> self, QString account, QString trimmed) -> QCoro::Task<> {
        const bool ok = trimmed.isEmpty() ? co_await KeychainHelper::remove(account)
                                          : co_await KeychainHelper::save(trimmed, account);
        if (self)
            self->finishSecretWrite(account, ok);
    }(QPointer<AppSettings>(this), account, trimmed);
}

void AppSettings::finishSecretWrite(const QString& account, bool ok)
{
    // Must come before the restart below; otherwise startSecretWrite() would see a running job and
    // queue the value again.
    m_writingSecrets.remove(account);
    --m_pendingWrites;
    // With a newer value waiting, the finished job's result is neither recorded nor reported, as
    // it says nothing about the latest value.
    if (m_queuedSecrets.contains(account)) {
        const QString next = m_queuedSecrets.take(account);
        --m_pendingWrites; // counted again when it starts
        startSecretWrite(account, next);
        return;
    }
    // Updated before the signal, so a slot that asks secretWriteFailed() gets the new result.
    if (ok)
        m_failedSecrets.remove(account);
    else
        m_failedSecrets.insert(account);
    Q_EMIT secretWriteFinished(account, ok);
    if (m_pendingWrites == 0)
        Q_EMIT secretsWritten();
}

void AppSettings::applyAppearance()
{
    Q_EMIT appearanceApplyRequested();
}

void AppSettings::writeGitName()
{
    if (snapshotName().isEmpty())
        return;
    // git locks its config file while writing: one write at a time, the last name wins.
    if (m_writingSnapshotName) {
        // The running loop in writeSnapshotName() sees this flag and makes another pass.
        m_snapshotNameQueued = true;
        return;
    }
    writeSnapshotName();
}

QCoro::Task<> AppSettings::writeSnapshotName()
{
    QPointer<AppSettings> self(this);
    // Set before the first wait, so a call to writeGitName() in the meantime queues instead of
    // starting a second write.
    m_writingSnapshotName = true;
    bool ok = true;
    do {
        // Cleared before the name is read: a change during the wait sets it again and causes
        // another pass with the newer name. Several changes in one wait cost a single extra pass.
        m_snapshotNameQueued = false;
        const QString name = snapshotName();
        if (name.isEmpty())
            break;
        try {
            co_await GitService::setGlobalConfig(QStringLiteral("user.name"), name);
            ok = true;
        } catch (const std::exception&) {
            // A failure does not end the loop. If a newer name is queued it is still tried, and
            // its outcome replaces this one.
            ok = false;
        }
        if (!self)
            co_return;
    } while (m_snapshotNameQueued);
    // State and result are settled before the signal, so a slot may call writeGitName() again and
    // start a new write.
    m_writingSnapshotName = false;
    m_snapshotNameWriteFailed = !ok;
    Q_EMIT snapshotNameWriteFinished(ok);
}

void AppSettings::clearFTP()
{
    // Goes through the setters, so each value that changes is announced and stored. Emptying the
    // user name and password leads to the removal of their keyring items, at once or after
    // loading.
    setFtpHost(QString());
    setFtpPort(QString());
    setFtpUsername(QString());
    setFtpPassword(QString());
    setFtpProtocol(FTPProtocol::ftp);
    setAutoPublishEnabled(false);
}
