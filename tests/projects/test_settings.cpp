/*
 * Checks AppSettings from outside, by setting values and then reading the settings file, the
 * keyring and git's global configuration for the result. Lists of accessors generated from the
 * settings tables let one loop or one data row reach a setting by its getter's name. Both stores
 * are emptied before each test function and each data row, and a second AppSettings object stands
 * in for the next start of the program. Plain values are expected in the file when the setter
 * returns, while keyring and git writes finish later, so a test waits for whenSecretsWritten() or
 * polls before it looks at those.
 */
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/AppSettings.h"
#include "support/FullDisk.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {
// A value as text, the way a test names it.
QString text(bool v)
{
    return QString::fromLatin1(v ? "true" : "false");
}
QString text(qint64 v)
{
    return QString::number(v);
}
QString text(const QString& v)
{
    return v;
}
// Taken for the enum settings, since the overloads above match bool, qint64 and QString exactly.
// The text is whatever the enum's own toString gives, the same form the expected values use.
template <typename E> QString text(E v)
{
    return toString(v);
}

// Another value than `v`.
bool other(bool v)
{
    return !v;
}
qint64 other(qint64 v)
{
    return v + 1;
}
QString other(const QString& v)
{
    return v + QStringLiteral("x");
}
// Steps to the next case and wraps at the end: with three cases, index 2 gives (2 + 1) % 3 = 0,
// the first one. A value missing from the list has index -1 and also gives the first. The result
// differs from `v` only if the enum has at least two cases.
template <typename E> E other(E v)
{
    const QList<E> cases = allCases<E>();
    return cases.at((cases.indexOf(v) + 1) % cases.size());
}

// Every plain setting, from the settings table.
struct Plain {
    // `name` is the getter's name as spelled in the table and is what tests look up; `key` is the
    // name the value has in the settings file.
    QString name;
    QString key;
    std::function<QString(const AppSettings&)> get;
    std::function<void(AppSettings&)> change; // to another value
    std::function<void(AppSettings&, const QString&)> set; // from its text
};

// Reverse of text(). The type has to be given explicitly, because the argument is a string for
// every setting. Text that is not "true" becomes false and text that is not a number becomes 0,
// while an enum's text must be one that fromString knows, since the result is dereferenced
// unchecked.
template <typename T> T fromText(const QString& v)
{
    if constexpr (std::is_same_v<T, bool>)
        return v == QLatin1String("true");
    else if constexpr (std::is_same_v<T, qint64>)
        return v.toLongLong();
    else if constexpr (std::is_same_v<T, QString>)
        return v;
    else
        return *fromString<T>(v);
}

const QList<Plain>& plainSettings()
{
// Turns one table row into one Plain. `#get` makes the getter's name into the lookup name, and the
// lambdas call the real getter and setter, so a setting added to the table is covered by the loops
// below without further code. `fallback` and `accepts` go unused here but must stay as parameters
// to match the table's rows.
#define VK_ROW(Type, get, set, key, fallback, accepts)                                                             \
    {QStringLiteral(#get), QStringLiteral(key), [](const AppSettings& s) { return text(s.get()); },                \
     [](AppSettings& s) { s.set(other(s.get())); }, [](AppSettings& s, const QString& v) { s.set(fromText<Type>(v)); }},
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    static const QList<Plain> list = {VK_PLAIN_SETTINGS(VK_ROW)};
#undef VK_ROW
    return list;
}

// Every secret, from the settings table.
struct Secret {
    // `account` is the name the secret is stored under in the keyring. There is no `change` as in
    // Plain, because a secret is plain text and the tests supply its values.
    QString name;
    QString account;
    std::function<QString(const AppSettings&)> get;
    std::function<void(AppSettings&, const QString&)> set;
};

const QList<Secret>& secretSettings()
{
// The secrets table has rows of three columns with no type, as each value is a QString and needs
// no conversion.
#define VK_ROW(get, set, account)                                                                                  \
    {QStringLiteral(#get), QStringLiteral(account), [](const AppSettings& s) { return s.get(); },                  \
     [](AppSettings& s, const QString& v) { s.set(v); }},
    static const QList<Secret> list = {VK_SECRET_SETTINGS(VK_ROW)};
#undef VK_ROW
    return list;
}

// Reads or writes a setting by its getter's name.
QString get(const AppSettings& settings, const QString& name)
{
    // Plain settings are searched before secrets, so a name must be unique across both tables; a
    // secret sharing a plain setting's name could not be reached.
    for (const Plain& p : plainSettings())
        if (p.name == name)
            return p.get(settings);
    for (const Secret& p : secretSettings())
        if (p.name == name)
            return p.get(settings);
    // qFatal does not return, which is why no value follows it. A misspelled name in a data row
    // therefore ends the whole run and is not reported as one failed row.
    qFatal("no setting %s", qPrintable(name));
}

void set(AppSettings& settings, const QString& name, const QString& value)
{
    for (const Plain& p : plainSettings())
        if (p.name == name)
            return p.set(settings, value);
    for (const Secret& p : secretSettings())
        if (p.name == name)
            return p.set(settings, value);
    qFatal("no setting %s", qPrintable(name));
}

// Written out by hand and not taken from the secrets table. An account added there must be added
// here too, or its keyring item survives from one test to the next.
const QStringList kAccounts = {"ai-api-key", "github-pat", "bitbucket-token", "ftp-username", "ftp-password"};

std::unique_ptr<AppSettings> loadedSettings()
{
    // The constructor returns before the keyring has answered, so the secrets are only valid once
    // whenLoaded() has finished. After 20 seconds without an answer the run is aborted: QVERIFY
    // cannot be used here, because it returns without a value.
    auto settings = std::make_unique<AppSettings>();
    if (!QCoro::waitFor(settings->whenLoaded(std::chrono::seconds(20))))
        qFatal("The keyring did not answer");
    return settings;
}

void resetStores()
{
    // The cleared state is synced so that the file itself is emptied too. Removing an account that
    // has no item counts as success, so this also works on stores that are already empty. A failed
    // QVERIFY leaves only this helper, but when it was called from init(), Qt Test then skips the
    // test function.
    auto defaults = UserDefaults::open();
    defaults->clear();
    defaults->sync();
    for (const QString& account : kAccounts)
        QVERIFY(QCoro::waitFor(KeychainHelper::remove(account)));
}

void store(const QString& key, const QString& value)
{
    // Writes past AppSettings, so that a test can plant values its setters would not produce. It
    // has to run before the AppSettings object that is to load the value is created.
    auto defaults = UserDefaults::open();
    defaults->setValue(key, value);
    defaults->sync();
}

QByteArray settingsFileBytes()
{
    // The path is asked for on each call, so it follows a change of the settings folder, as in
    // aFailedSaveIsJudgedAlone. A file that does not exist yet reads as empty bytes.
    QFile file(UserDefaults::open()->fileName());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The keyring items of an account, as the Secret Service lists them.
int keyringItemCount(const QString& account)
{
    // `--all` makes the tool list every match, so a duplicate item would show up as a count of 2.
    // Each item has one line beginning with "secret = "; the newline in the pattern ties it to the
    // start of a line, and both output streams are counted, whichever one the tool uses.
    QProcess tool;
    tool.start("secret-tool", {"search", "--all", "server", KeychainHelper::serviceName(), "user", account});
    tool.waitForFinished(20000);
    return int(tool.readAllStandardOutput().count("\nsecret = ") + tool.readAllStandardError().count("\nsecret = "));
}
}

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name without the suffix, which then runs once per row.
class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Runs before each test function and again before each data row, so a row never sees values
    // left by the one before.
    void init() { resetStores(); }
    void existingSettingsFileLoadsAndStoresUnchanged();
    void storedValuesAreRepaired_data();
    void storedValuesAreRepaired();
    void eachChangeIsStoredAtOnce();
    void secretsAreStoredTrimmed_data();
    void secretsAreStoredTrimmed();
    void writesNotifyOnlyOnChange();
    void computedMembers_data();
    void computedMembers();
    void secretsLiveOnlyInTheKeyring();
    void keychainHelperRoundTrip();
    void secretTypedBeforeTheKeyringAnswered();
    void legacyFtpUserNameMovesToKeyring();
    void clearFTPForgetsTheServer();
    void snapshotIdentity();
    void snapshotNameWritesSettleOnTheLast();
    void secretWritesSettleOnTheLast();
    void apiKeyBelongsToItsProvider();
    void aFailedSaveIsJudgedAlone_data();
    void aFailedSaveIsJudgedAlone();
};

// Runs once, ahead of the first init(), so the process is isolated before resetStores() clears
// anything.
void SettingsTest::initTestCase()
{
    TestEnv::isolateProcess();
    TestEnv::require("VK_DBUS_ADDRESS");
}

// A settings file as an earlier version wrote it, with no value at its default: every value loads, and storing
// every value again writes the same bytes.
void SettingsTest::existingSettingsFileLoadsAndStoresUnchanged()
{
    QFile fixture(qEnvironmentVariable("VK_SOURCE_DIR") + QStringLiteral("/tests/projects/existing-settings.ini"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    {
        // The bytes are copied raw and not set through UserDefaults, because the test ends by
        // comparing the file byte for byte. The inner scope closes the file, and so flushes it,
        // before AppSettings reads it.
        QFile file(UserDefaults::open()->fileName());
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QVERIFY(QCoro::waitFor(KeychainHelper::save("sk-kept", "ai-api-key")));
    QVERIFY(QCoro::waitFor(KeychainHelper::save("ghp_kept", "github-pat")));
    auto settings = loadedSettings();
    const QList<std::pair<const char*, const char*>> expected = {
        {"aiProvider", "gemini"}, {"commitDescriptionMode", "manual"}, {"appearanceMode", "dark"},
        {"namingStyle", "both"}, {"hasSeenKelveTooltip", "true"}, {"hasSeenNudge", "true"},
        {"hasSeenFeedbackPrompt", "true"}, {"hasSeenOnboarding", "true"}, {"hasSeenPublishHint", "true"},
        {"totalKelveCount", "57"}, {"hasSeenGraduationNudge", "true"}, {"hasSeenGitGraduationNudge", "true"},
        {"terminologyNudgesDisabled", "true"}, {"showKelveCelebration", "false"}, {"consecutiveGoodMessages", "3"},
        {"kelveRemindersEnabled", "true"}, {"reminderIntervalHours", "12"}, {"notifyBackupFailed", "false"},
        {"notifyBackupSucceeded", "true"}, {"notifyLargeUnkelvedChanges", "false"}, {"githubUsername", "octo-cat"},
        {"autoBackupEnabled", "true"}, {"snapshotName", "Zoë Doe"}, {"hasConfirmedSnapshotIdentity", "true"},
        {"bitbucketEmail", "zoe@example.org"}, {"bitbucketUsername", "zoe"}, {"bitbucketDisplayName", "Zoë's team"},
        {"bitbucketAccountId", "{1234-abcd}"}, {"bitbucketWorkspace", "zoe-team"}, {"bitbucketVerified", "false"},
        {"ftpHost", "ftp.example.org"}, {"ftpPort", "2121"}, {"ftpProtocol", "sftp"}, {"autoPublishEnabled", "true"},
        {"apiKey", "sk-kept"}, {"githubToken", "ghp_kept"},
    };
    // Guards the list above: 34 plain settings plus the two secrets saved here make 36. A setting
    // added to the table fails this line until it has a row in the list and a value in the
    // fixture.
    QCOMPARE(qsizetype(expected.size()), plainSettings().size() + 2);
    for (const auto& [name, value] : expected)
        QVERIFY2(get(*settings, QString::fromLatin1(name)) == QString::fromUtf8(value), name);
    // The provider the key belongs to is separate from the selected one: here the key is Claude's
    // while aiProvider loads as gemini.
    QCOMPARE(settings->apiKeyProvider(), std::optional(AIProvider::claude));

    // Each value changed and changed back is stored twice; the file ends as it began.
    for (const Plain& p : plainSettings()) {
        // The change in between is needed because setting an equal value writes nothing. For
        // example, totalKelveCount goes from 57 to 58 and back to 57, which makes two real writes.
        const QString value = p.get(*settings);
        p.change(*settings);
        p.set(*settings, value);
    }
    QCOMPARE(settingsFileBytes(), bytes);
}

void SettingsTest::storedValuesAreRepaired_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("loaded");
    // Goes through fromUtf8 so that each column holds a QString, the type declared for it and the
    // one QFETCH asks for.
    auto row = [](const char* name, const char* key, const char* stored, const char* property, const char* loaded) {
        QTest::newRow(name) << QString::fromUtf8(key) << QString::fromUtf8(stored) << QString::fromUtf8(property)
                            << QString::fromUtf8(loaded);
    };
    // Zero, negative numbers and text that is no number load as the default of 4, while 1 and 1000
    // are kept as they are. For the enums a match is exact, case included: "gemini" loads, but
    // "Gemini" falls back to claude. Free text is not trimmed on loading.
    row("interval 0", "vimbokelve.reminders.intervalHours", "0", "reminderIntervalHours", "4");
    row("interval negative", "vimbokelve.reminders.intervalHours", "-3", "reminderIntervalHours", "4");
    row("interval 1", "vimbokelve.reminders.intervalHours", "1", "reminderIntervalHours", "1");
    row("interval 1000", "vimbokelve.reminders.intervalHours", "1000", "reminderIntervalHours", "1000");
    row("interval text", "vimbokelve.reminders.intervalHours", "often", "reminderIntervalHours", "4");
    row("provider gemini", "vimbokelve.ai.provider", "gemini", "aiProvider", "gemini");
    row("provider Gemini", "vimbokelve.ai.provider", "Gemini", "aiProvider", "claude");
    row("mode manual", "vimbokelve.commitDescriptionMode", "manual", "commitDescriptionMode", "manual");
    row("mode other", "vimbokelve.commitDescriptionMode", "by hand", "commitDescriptionMode", "auto");
    row("protocol sftp", "vimbokelve.ftp.protocol", "sftp", "ftpProtocol", "sftp");
    row("protocol SFTP", "vimbokelve.ftp.protocol", "SFTP", "ftpProtocol", "ftp");
    row("naming git", "vimbokelve.naming.style", "git", "namingStyle", "git");
    row("appearance unknown", "vimbokelve.appearance.mode", "sepia", "appearanceMode", "system");
    row("backup failed off", "vimbokelve.notifications.backupFailed", "false", "notifyBackupFailed", "false");
    row("backup succeeded on", "vimbokelve.notifications.backupSucceeded", "true", "notifyBackupSucceeded", "true");
    row("celebration off", "vimbokelve.ux.showKelveCelebration", "false", "showKelveCelebration", "false");
    row("count", "vimbokelve.graduation.totalKelveCount", "25", "totalKelveCount", "25");
    row("text untrimmed", "vimbokelve.github.username", "  al  ", "githubUsername", "  al  ");
}

void SettingsTest::storedValuesAreRepaired()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, property);
    QFETCH(QString, loaded);
    // Stored before the settings object exists, since the repair happens while loading. Only the
    // loaded value is checked, not what the file holds afterwards.
    store(key, stored);
    auto settings = loadedSettings();
    QCOMPARE(get(*settings, property), loaded);
}

// A changed value is in the store once the setter returns (a secret once its write finished), without touching
// any other value.
void SettingsTest::eachChangeIsStoredAtOnce()
{
    for (const Plain& p : plainSettings()) {
        // Starting each setting from empty stores lets the key list below be compared exactly; a
        // key left by the previous setting would fail it.
        resetStores();
        QString changed;
        {
            auto settings = loadedSettings();
            p.change(*settings);
            changed = p.get(*settings);
            auto defaults = UserDefaults::open();
            // Checked while `settings` is still alive, so a setter that left its write to the
            // destructor would fail. The list must hold this one key, which also shows that
            // neither defaults nor related settings are written along with it.
            QVERIFY2(defaults->allKeys() == QStringList{p.key}, qPrintable(p.name));
        }
        QVERIFY2(p.get(*loadedSettings()) == changed, qPrintable(p.name));
    }
    for (const Secret& p : secretSettings()) {
        resetStores();
        {
            auto settings = loadedSettings();
            p.set(*settings, QStringLiteral("typed"));
            QCoro::waitFor(settings->whenSecretsWritten());
        }
        // A secret must leave no trace in the settings file, not even an entry beside it, so the
        // key list has to be empty.
        QVERIFY2(UserDefaults::open()->allKeys().isEmpty(), qPrintable(p.name));
        QCOMPARE(QCoro::waitFor(KeychainHelper::load(p.account)), QStringLiteral("typed"));
        QCOMPARE(p.get(*loadedSettings()), QStringLiteral("typed"));
    }
}

void SettingsTest::secretsAreStoredTrimmed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The API key, both tokens and the FTP user name lose blanks at both ends. A password may
    // begin or end with blanks on purpose, so it loses only the line ending: the tab in front and
    // the space before "\r\n" stay.
    QTest::newRow("key") << "apiKey" << QString::fromUtf16(u"  sk-ÄÖ–秘密 ") << QString::fromUtf16(u"sk-ÄÖ–秘密");
    QTest::newRow("token") << "githubToken" << " ghp_token\n" << "ghp_token";
    QTest::newRow("bitbucket") << "bitbucketToken" << "\tbb-token " << "bb-token";
    QTest::newRow("ftp user") << "ftpUsername" << " webuser " << "webuser";
    QTest::newRow("password keeps blanks") << "ftpPassword" << QString::fromUtf16(u"\tp@ss wörd \r\n")
                                           << QString::fromUtf16(u"\tp@ss wörd ");
}

void SettingsTest::secretsAreStoredTrimmed()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    {
        auto settings = loadedSettings();
        set(*settings, name, typed);
        QCOMPARE(get(*settings, name), typed); // memory keeps what was typed
        QCoro::waitFor(settings->whenSecretsWritten());
    }
    // Read through a new object, because the first one still holds the untrimmed text.
    QCOMPARE(get(*loadedSettings(), name), stored);
}

void SettingsTest::writesNotifyOnlyOnChange()
{
    auto settings = loadedSettings();
    // The spies are attached after loading, so signals sent while loading are not counted.
    QSignalSpy apiKey(settings.get(), &AppSettings::apiKeyChanged);
    QSignalSpy count(settings.get(), &AppSettings::totalKelveCountChanged);
    QSignalSpy style(settings.get(), &AppSettings::namingStyleChanged);
    QSignalSpy secrets(settings.get(), &AppSettings::secretWriteFinished);
    const QByteArray before = settingsFileBytes();
    // After init() these three equal the values already held: no key, a count of 0 and the vimbo
    // style. Setting them must therefore send no signal and write nothing.
    settings->setApiKey(QString());
    settings->setTotalKelveCount(0);
    settings->setNamingStyle(NamingStyle::vimbo);
    QCOMPARE(apiKey.count() + count.count() + style.count(), 0);
    QCOMPARE(settingsFileBytes(), before); // nothing changed: nothing written
    QCOMPARE(secrets.count(), 0);
    // The second call repeats the value, so the two calls give one change signal and a single
    // finished keyring write.
    settings->setApiKey(QStringLiteral("k"));
    settings->setApiKey(QStringLiteral("k"));
    settings->setTotalKelveCount(1);
    settings->setNamingStyle(NamingStyle::git);
    QCOMPARE(apiKey.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(style.count(), 1);
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(secrets.count(), 1);
}

void SettingsTest::computedMembers_data()
{
    QTest::addColumn<QStringList>("assignments"); // "property=value"
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected");
    // For the graduation rows the expected text is "show the nudge/next style". "false/both" means
    // that the count has reached the step but the nudge is already seen or switched off, while
    // "false/none" means that there is no next style yet.
    QTest::newRow("key of blanks") << QStringList{"apiKey=  \n"} << "hasAPIKey" << "false";
    QTest::newRow("key padded") << QStringList{"apiKey= k "} << "hasAPIKey" << "true";
    QTest::newRow("token without user") << QStringList{"githubToken=t"} << "isGitHubConnected" << "false";
    QTest::newRow("token and user") << QStringList{"githubToken=t", "githubUsername=al"} << "isGitHubConnected"
                                    << "true";
    QTest::newRow("bitbucket without workspace") << QStringList{"bitbucketToken=t"} << "isBitbucketConnected"
                                                 << "false";
    QTest::newRow("bitbucket with workspace") << QStringList{"bitbucketToken=t", "bitbucketWorkspace=w"}
                                              << "isBitbucketConnected" << "true";
    QTest::newRow("server without password") << QStringList{"ftpHost=h", "ftpUsername=u"} << "isFTPConfigured"
                                             << "false";
    QTest::newRow("server complete") << QStringList{"ftpHost=h", "ftpUsername=u", "ftpPassword=p"}
                                     << "isFTPConfigured" << "true";
    QTest::newRow("vimbo 24") << QStringList{"totalKelveCount=24"} << "graduation" << "false/none";
    // The step from vimbo to both comes at 25 and the one from both to git at 50; git has no
    // further step, even at 500. Each step has its own seen flag, so hasSeenGraduationNudge
    // silences the first step but not the second.
    QTest::newRow("vimbo 25") << QStringList{"totalKelveCount=25"} << "graduation" << "true/both";
    QTest::newRow("vimbo 25 seen") << QStringList{"totalKelveCount=25", "hasSeenGraduationNudge=true"}
                                   << "graduation" << "false/both";
    QTest::newRow("vimbo 25 disabled") << QStringList{"totalKelveCount=25", "terminologyNudgesDisabled=true"}
                                       << "graduation" << "false/both";
    QTest::newRow("both 49") << QStringList{"namingStyle=both", "totalKelveCount=49"} << "graduation" << "false/none";
    QTest::newRow("both 50") << QStringList{"namingStyle=both", "totalKelveCount=50"} << "graduation" << "true/git";
    QTest::newRow("both 50 first nudge seen")
        << QStringList{"namingStyle=both", "totalKelveCount=50", "hasSeenGraduationNudge=true"} << "graduation"
        << "true/git";
    QTest::newRow("git 500") << QStringList{"namingStyle=git", "totalKelveCount=500"} << "graduation" << "false/none";
}

void SettingsTest::computedMembers()
{
    QFETCH(QStringList, assignments);
    QFETCH(QString, member);
    QFETCH(QString, expected);
    auto settings = loadedSettings();
    // The text before the first '=' is the setting's name and everything after it the value, so a
    // value may itself contain '='. No wait for the keyring is needed, because the computed
    // members are read from the same object that was just set.
    for (const QString& assignment : assignments)
        set(*settings, assignment.section('=', 0, 0), assignment.section('=', 1));
    auto flag = [](bool value) { return QString::fromLatin1(value ? "true" : "false"); };
    QString actual;
    if (member == "hasAPIKey")
        actual = flag(settings->hasAPIKey());
    else if (member == "isGitHubConnected")
        actual = flag(settings->isGitHubConnected());
    else if (member == "isBitbucketConnected")
        actual = flag(settings->isBitbucketConnected());
    else if (member == "isFTPConfigured")
        actual = flag(settings->isFTPConfigured());
    else {
        const auto next = settings->nextGraduationStyle();
        actual = flag(settings->shouldShowGraduationNudge()) + "/" + (next ? toString(*next) : QStringLiteral("none"));
    }
    QCOMPARE(actual, expected);
}

void SettingsTest::secretsLiveOnlyInTheKeyring()
{
    {
        auto settings = loadedSettings();
        settings->setApiKey(QStringLiteral("  sk-first  "));
        settings->setApiKey(QStringLiteral("sk-second-ключ"));
        QCoro::waitFor(settings->whenSecretsWritten());
    }
    // The second key replaces the first under the same account: exactly one item remains, not one
    // for each write.
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("sk-second-ключ"));
    QCOMPARE(keyringItemCount("ai-api-key"), 1);
    QVERIFY(!settingsFileBytes().contains("sk-"));

    auto settings = loadedSettings();
    QCOMPARE(settings->apiKey(), QStringLiteral("sk-second-ключ"));
    // A key of blanks trims to nothing, and an empty secret is removed, not stored as an empty
    // item. That is why load() gives no value and the item count drops to 0.
    settings->setApiKey(QStringLiteral(" \t "));
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), std::nullopt);
    QCOMPARE(keyringItemCount("ai-api-key"), 0);
    QVERIFY(!settings->hasAPIKey());
}

void SettingsTest::keychainHelperRoundTrip()
{
    // An account without an item loads as no value, and removing it still succeeds; resetStores()
    // relies on the latter.
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::nullopt);
    QVERIFY(QCoro::waitFor(KeychainHelper::remove("github-pat")));
    const QString secret = QString::fromUtf16(u"pässwörd – 秘密 🔑");
    QVERIFY(QCoro::waitFor(KeychainHelper::save(secret, "github-pat")));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), secret);
    // 0xD800 is half of a surrogate pair and has no UTF-8 form. The save has to fail without
    // touching the stored item, so the earlier secret is still there on the next line.
    QVERIFY(!QCoro::waitFor(KeychainHelper::save(QString(QChar(0xD800)), "github-pat"))); // not encodable
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), secret);
    QVERIFY(QCoro::waitFor(KeychainHelper::remove("github-pat")));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::nullopt);
}

void SettingsTest::secretTypedBeforeTheKeyringAnswered()
{
    QVERIFY(QCoro::waitFor(KeychainHelper::save("stored-key", "ai-api-key")));
    QVERIFY(QCoro::waitFor(KeychainHelper::save("stored-token", "github-pat")));
    // Created directly and not through loadedSettings(), because the test needs the time before
    // the keyring has answered. No event loop runs between here and the setters, so the answer
    // cannot slip in.
    AppSettings settings;
    QVERIFY(!settings.isLoaded());
    settings.setGithubToken(QStringLiteral("typed-token")); // typed before the keyring answered
    settings.setHasSeenNudge(true);
    // This wait covers the loading as well: afterwards apiKey holds the stored value. The answer
    // fills in only what was not set meanwhile, so the typed token wins over the stored one, both
    // in memory and in the keyring.
    QCoro::waitFor(settings.whenSecretsWritten());
    QCOMPARE(settings.apiKey(), QStringLiteral("stored-key"));
    QCOMPARE(settings.githubToken(), QStringLiteral("typed-token"));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("stored-key"));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), QStringLiteral("typed-token"));
}

void SettingsTest::legacyFtpUserNameMovesToKeyring()
{
    store("vimbokelve.ftp.username", " olduser");
    {
        // Loading alone performs the move, with no setter called. The leading blank is kept,
        // unlike that of a user name set through the setter, and the old key leaves the file once
        // the keyring has the name.
        auto settings = loadedSettings();
        QCOMPARE(settings->ftpUsername(), QStringLiteral(" olduser"));
    }
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ftp-username")), QStringLiteral(" olduser"));
    QVERIFY(!UserDefaults::open()->contains("vimbokelve.ftp.username"));
    QCOMPARE(loadedSettings()->ftpUsername(), QStringLiteral(" olduser"));

    // With a user name in the keyring the legacy key is neither read nor removed.
    store("vimbokelve.ftp.username", "legacy");
    QCOMPARE(loadedSettings()->ftpUsername(), QStringLiteral(" olduser"));
    QCOMPARE(UserDefaults::open()->value("vimbokelve.ftp.username").toString(), QStringLiteral("legacy"));
}

void SettingsTest::clearFTPForgetsTheServer()
{
    auto settings = loadedSettings();
    settings->setFtpHost("ftp.example.org");
    settings->setFtpUsername("web");
    settings->setFtpPassword("secret");
    settings->setFtpProtocol(FTPProtocol::sftp);
    settings->setAutoPublishEnabled(true);
    QCoro::waitFor(settings->whenSecretsWritten());
    // Makes sure that there is something to forget, as the zero counts below would otherwise prove
    // nothing.
    QCOMPARE(keyringItemCount("ftp-password"), 1);

    settings->clearFTP();
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(keyringItemCount("ftp-username"), 0);
    QCOMPARE(keyringItemCount("ftp-password"), 0);
    auto defaults = UserDefaults::open();
    // The protocol must be written back as "ftp"; a missing key would read as empty and fail. For
    // the host, a missing key and an empty value both pass.
    QCOMPARE(defaults->value("vimbokelve.ftp.protocol").toString(), QStringLiteral("ftp"));
    QCOMPARE(defaults->value("vimbokelve.ftp.host").toString(), QString());
    QVERIFY(!settings->isFTPConfigured());
}

void SettingsTest::snapshotIdentity()
{
    auto userName = [] {
        QProcess git;
        git.start("git", {"config", "--global", "user.name"});
        git.waitForFinished();
        return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
    };
    const QString before = userName();
    auto settings = loadedSettings();
    // Waiting until git is idle gives a wrongly started write time to finish, so that the
    // comparison after it would notice the change.
    settings->setHasConfirmedSnapshotIdentity(true); // no name yet: git is left alone
    QVERIFY(TestSupport::waitUntilGitIsIdle());
    QCOMPARE(userName(), before);
    QCOMPARE(UserDefaults::open()->value("vimbokelve.snapshot.identityConfirmed").toString(), QStringLiteral("true"));

    settings->setSnapshotName(QString::fromUtf16(u"Zoë Doe"));
    // Polled, because git is run in the background after the setter has returned. It takes both
    // the confirmation above and a name before git's user.name is set.
    QTRY_COMPARE(userName(), QString::fromUtf16(u"Zoë Doe"));
}

QTEST_MAIN(SettingsTest)
void SettingsTest::snapshotNameWritesSettleOnTheLast()
{
    auto userName = [] {
        QProcess git;
        git.start("git", {"config", "--global", "user.name"});
        git.waitForFinished();
        return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
    };
    auto settings = loadedSettings();
    QSignalSpy finished(settings.get(), &AppSettings::snapshotNameWriteFinished);
    // The names are set without returning to the event loop, as with quick typing. They settle
    // into one report, carrying success as its first argument, and git ends up with the last name.
    for (const QString& name : {QStringLiteral("Z"), QStringLiteral("Zo"), QString::fromUtf16(u"Zoë R")}) {
        settings->setSnapshotName(name);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(!settings->isWritingSnapshotName());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(userName(), QString::fromUtf16(u"Zoë R"));

    // A global configuration git cannot write: the failure is reported and the stored name kept.
    const QString config = QDir::home().filePath(".gitconfig");
    const QString aside = config + ".aside";
    // A folder now stands where git expects its configuration file, so the write fails whatever
    // the user's permissions are. The real file is put back at the end for later tests.
    QVERIFY(QFile::rename(config, aside));
    QVERIFY(QDir().mkpath(config));
    settings->setSnapshotName(QStringLiteral("Blocked"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QVERIFY(settings->snapshotNameWriteFailed());
    QCOMPARE(UserDefaults::open()->value("vimbokelve.snapshot.name").toString(), QStringLiteral("Blocked"));
    QVERIFY(QDir(config).removeRecursively());
    QVERIFY(QFile::rename(aside, config));
}

void SettingsTest::secretWritesSettleOnTheLast()
{
    auto settings = loadedSettings();
    QSignalSpy finished(settings.get(), &AppSettings::secretWriteFinished);
    // The blank values in between would each remove the item, and "sk-last " is stored trimmed.
    // Any write finishing out of order would leave a different key or none.
    for (const QString& key : {QStringLiteral("s"), QStringLiteral(""), QStringLiteral("sk"), QStringLiteral(" "),
                               QStringLiteral("sk-last ")}) {
        settings->setApiKey(key);
    }
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("sk-last"));
    // Only the settled value is reported, and it succeeded.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), true);

    // The keyring refuses a value it cannot store: the failure is reported, the key stays in memory, and the
    // keyring keeps the last value it took.
    const QString unstorable = QStringLiteral("sk-") + QChar(0xD800);
    settings->setApiKey(unstorable);
    QCoro::waitFor(settings->whenSecretsWritten());
    QVERIFY(settings->secretWriteFailed("ai-api-key"));
    // The second argument of secretWriteFinished tells whether the write succeeded.
    QCOMPARE(finished.last().at(1).toBool(), false);
    QCOMPARE(settings->apiKey(), unstorable);
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("sk-last"));
    // A later write that succeeds clears the failure mark for the account.
    settings->setApiKey(QStringLiteral("sk-again"));
    QCoro::waitFor(settings->whenSecretsWritten());
    QVERIFY(!settings->secretWriteFailed("ai-api-key"));
}

void SettingsTest::apiKeyBelongsToItsProvider()
{
    {
        auto settings = loadedSettings();
        settings->setApiKey(QStringLiteral("sk-ant"));
        QVERIFY(settings->hasAPIKey()); // a key from before the provider was recorded: the current provider's
        // The key was entered for claude, so after the switch it counts as missing until it is
        // confirmed for gemini. This keeps one provider's key from being used for another.
        settings->setAiProvider(AIProvider::gemini);
        QVERIFY(settings->apiKeyNeedsConfirmation());
        QVERIFY(!settings->hasAPIKey());
        QCoro::waitFor(settings->whenSecretsWritten());
    }
    auto settings = loadedSettings();
    // The owner of the key survives a restart, and so does the selected gemini. Going back to
    // claude makes the key usable again without confirming; confirming under chatgpt makes chatgpt
    // the new owner.
    QCOMPARE(settings->apiKeyProvider(), std::optional(AIProvider::claude));
    QVERIFY(!settings->hasAPIKey());
    settings->setAiProvider(AIProvider::claude);
    QVERIFY(settings->hasAPIKey());
    settings->setAiProvider(AIProvider::chatgpt);
    settings->confirmApiKeyForProvider();
    QVERIFY(settings->hasAPIKey());
    QCOMPARE(settings->apiKeyProvider(), std::optional(AIProvider::chatgpt));
    // No key: nothing to confirm.
    settings->setApiKey(QString());
    settings->setAiProvider(AIProvider::gemini);
    QVERIFY(!settings->apiKeyNeedsConfirmation());
}

#include "test_settings.moc"

void SettingsTest::aFailedSaveIsJudgedAlone_data()
{
    QTest::addColumn<bool>("roomAgain");
    QTest::addColumn<bool>("listening"); // from before the first failure
    // Without listening, the spy is connected only after the first failed save, which tests that
    // the report is held back until then.
    QTest::newRow("still full") << false << true;
    QTest::newRow("room again") << true << true;
    QTest::newRow("still full, heard only later") << false << false;
}

// One settings object lives for the whole run. Each change made while the disk is full is not saved and is told;
// once there is room, the next change is saved with the one before, and nothing is told.
void SettingsTest::aFailedSaveIsJudgedAlone()
{
    QFETCH(bool, roomAgain);
    QFETCH(bool, listening);
    FullDisk disk;
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString ownConfig = QFileInfo(UserDefaults::open()->fileName()).path();
    // The path applies to settings objects opened from now on, so it has to be set before
    // loadedSettings(). The guard is declared after `disk` and before `settings`, so the settings
    // object goes first, then the path is restored, and the disk goes last.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.filePath("config"));
    const auto restore = qScopeGuard([&] {
        // setPath() takes the base folder, while `ownConfig` is the folder holding the file, one
        // level below it. With base/org/app.ini, `ownConfig` is base/org and its path() is base.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QFileInfo(ownConfig).path());
    });
    auto settings = loadedSettings();
    settings->setAppearanceMode(AppearanceMode::dark);
    const QString file = UserDefaults::open()->fileName();
    QVERIFY(file.startsWith(disk.path()));
    // One value is saved while there is still room, so the later checks can tell a kept file from
    // one that was emptied or cut short.
    const QByteArray before = settingsFileBytes();
    QVERIFY(before.contains("dark"));

    std::optional<QSignalSpy> told;
    if (listening)
        told.emplace(UserDefaults::writeWatch(), &UserDefaults::WriteWatch::notSaved);
    QVERIFY(disk.fill());
    settings->setHasSeenNudge(true);
    // A failed save must leave the old file whole, byte for byte.
    QCOMPARE(settingsFileBytes(), before);
    if (!listening) // kept until someone listens, then told
        told.emplace(UserDefaults::writeWatch(), &UserDefaults::WriteWatch::notSaved);
    QTRY_COMPARE(told->count(), 1);

    if (roomAgain)
        QVERIFY(disk.makeRoom());
    settings->setNamingStyle(NamingStyle::both);
    // Compared without polling, so a second failure must have been told by the time the setter
    // returns. With room again the count stays at 1; on a full disk it becomes 2.
    QCOMPARE(told->count(), roomAgain ? 1 : 2);
    // What the next start reads (this process keeps an unsaved change in memory, to write once there is room).
    QTemporaryDir elsewhere;
    // Read from a copy under another path, because QSettings objects in one process share their
    // data for the same file and would show the unsaved changes too.
    const QString copy = elsewhere.filePath("vimbokelve.ini");
    QVERIFY(QFile::copy(file, copy));
    const QSettings next(copy, QSettings::IniFormat);
    QCOMPARE(next.value("vimbokelve.appearance.mode").toString(), QStringLiteral("dark"));
    // With room again, the change that failed earlier is saved along with the new one. On a full
    // disk neither is in the file, and a missing key reads as an empty string, while "dark" from
    // before is still there.
    QCOMPARE(next.value("vimbokelve.ux.hasSeenNudge").toString(), roomAgain ? QStringLiteral("true") : QString());
    QCOMPARE(next.value("vimbokelve.naming.style").toString(), roomAgain ? QStringLiteral("both") : QString());
}
