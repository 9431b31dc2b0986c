#pragma once
#include "projects/SettingsChoices.h"
#include "projects/SettingsTable.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <qcoro/qcorotask.h>

// The one settings object. Plain values live in the user-defaults store under "vimbokelve." keys, secrets in the
// desktop keyring; the rows of projects/SettingsTable.h name them all. Writing a property that changes its value
// notifies and stores it at once: nobody has to save.
//
// Secrets: the keyring answers asynchronously. Creation reads every plain value at once and starts reading the
// secrets, or, made to read them when asked, leaves that to `readSecrets()` (the program's start asks once its
// first rows are drawn); `isLoaded()` turns true and `loaded()` is emitted when they have arrived, and the screens
// fill them in then. Until then a secret written through its setter is not overwritten by the late read, and is
// stored after it.
class AppSettings : public QObject {
    Q_OBJECT
public:
    // How a setter takes its value.
    template <typename T> using Arg = std::conditional_t<std::is_same_v<T, QString>, const QString&, T>;

    enum class SecretsRead { atOnce, whenAsked };
    explicit AppSettings(QObject* parent = nullptr, SecretsRead read = SecretsRead::atOnce);
    ~AppSettings() override;

#define VK_ACCESSORS(Type, get, set, ...)                                                                          \
    Type get() const { return m_##get; }                                                                           \
    void set(Arg<Type> value);
#define VK_SECRET_ACCESSORS(get, set, account) VK_ACCESSORS(QString, get, set)
    VK_PLAIN_SETTINGS(VK_ACCESSORS)
    VK_SECRET_SETTINGS(VK_SECRET_ACCESSORS)
#undef VK_ACCESSORS
#undef VK_SECRET_ACCESSORS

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

    // Asks the interface, which follows appearanceApplyRequested, to apply the chosen appearance.
    void applyAppearance();
    // Forgets the publishing server.
    void clearFTP();
    // A changed snapshot name that is not empty is written as the global git name, as is the name confirmed.
    // Writes run one at a time and end on the last name; snapshotNameWriteFinished reports the last write.
    bool snapshotNameWriteFailed() const { return m_snapshotNameWriteFailed; }
    // Writes the snapshot name, when there is one, as git's global name again (a retry after a failed write).
    void writeGitName();
    bool isWritingSnapshotName() const { return m_writingSnapshotName; }

    // The latest keyring write of `account` failed: the value lives only in memory until the next success.
    bool secretWriteFailed(const QString& account) const { return m_failedSecrets.contains(account); }

    // Starts reading the secrets, once; nothing when they are read already or being read.
    void readSecrets();
    bool secretsRequested() const { return m_secretsRequested; }
    bool isLoaded() const { return m_loaded; }
    // Resumes once the secrets have been read or `timeout` has passed; true when loaded.
    QCoro::Task<bool> whenLoaded(std::chrono::milliseconds timeout);
    // Resumes once the secrets have been read.
    QCoro::Task<> whenLoaded();
    // Resumes once every keyring write started so far has finished.
    QCoro::Task<> whenSecretsWritten();

Q_SIGNALS:
    void appearanceApplyRequested();
#define VK_CHANGED(Type, get, ...) void get##Changed();
#define VK_SECRET_CHANGED(get, set, account) void get##Changed();
    VK_PLAIN_SETTINGS(VK_CHANGED)
    VK_SECRET_SETTINGS(VK_SECRET_CHANGED)
#undef VK_CHANGED
#undef VK_SECRET_CHANGED
    void apiKeyProviderChanged();
    void loaded();
    void secretsWritten();
    // The keyring took (ok) or refused the latest value saved for `account`; intermediate values are skipped.
    void secretWriteFinished(const QString& account, bool ok);
    void snapshotNameWriteFinished(bool ok);

private:
    void loadPlain();
    void storePlain(const char* key, const QVariant& value);
    template <typename T, typename V> bool assign(T& member, V&& value, void (AppSettings::*changed)());
    template <typename T> void settingWillChange(const T&) {}
    void settingWillChange(const AIProvider& oldProvider);
    QCoro::Task<> loadSecrets();
    void writeSecret(const QString& account, const QString& value);
    void startSecretWrite(const QString& account, const QString& trimmed);
    void finishSecretWrite(const QString& account, bool ok);
    void setApiKeyProvider(const QString& raw);

    std::unique_ptr<QSettings> m_defaults;
    bool m_secretsRequested = false;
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

#define VK_MEMBER(Type, get, set, key, fallback, accepts) Type m_##get = fallback;
#define VK_SECRET_MEMBER(get, set, account) QString m_##get;
    VK_PLAIN_SETTINGS(VK_MEMBER)
    VK_SECRET_SETTINGS(VK_SECRET_MEMBER)
#undef VK_MEMBER
#undef VK_SECRET_MEMBER
};

// The naming level `settings` asks for; the friendly level where there are no settings.
NamingStyle namingStyleOf(const AppSettings* settings);
