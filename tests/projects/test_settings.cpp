#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/AppSettings.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {
struct Property {
    const char* name;
    bool secret;
    const char16_t* initial;
    const char16_t* changed; // a value other than the initial one
    const char* owner;       // the save operation that keeps it
    std::function<QString(const AppSettings&)> get;
    std::function<void(AppSettings&, const QString&)> set;
};

const QList<Property>& properties()
{
    static const QList<Property> list = {
    {"aiProvider", false, u"claude", u"gemini", "save",
     [](const AppSettings& s) { return toString(s.aiProvider()); },
     [](AppSettings& s, const QString& v) { s.setAiProvider(*fromString<AIProvider>(v)); }},
    {"apiKey", true, u"", u"  sk-ÄÖ–秘密 ", "save",
     [](const AppSettings& s) { return s.apiKey(); },
     [](AppSettings& s, const QString& v) { s.setApiKey(v); }},
    {"commitDescriptionMode", false, u"auto", u"manual", "save",
     [](const AppSettings& s) { return toString(s.commitDescriptionMode()); },
     [](AppSettings& s, const QString& v) { s.setCommitDescriptionMode(*fromString<CommitDescriptionMode>(v)); }},
    {"appearanceMode", false, u"system", u"dark", "save",
     [](const AppSettings& s) { return toString(s.appearanceMode()); },
     [](AppSettings& s, const QString& v) { s.setAppearanceMode(*fromString<AppearanceMode>(v)); }},
    {"namingStyle", false, u"vimbo", u"both", "save",
     [](const AppSettings& s) { return toString(s.namingStyle()); },
     [](AppSettings& s, const QString& v) { s.setNamingStyle(*fromString<NamingStyle>(v)); }},
    {"githubToken", true, u"", u" ghp_token\n", "saveGitHub",
     [](const AppSettings& s) { return s.githubToken(); },
     [](AppSettings& s, const QString& v) { s.setGithubToken(v); }},
    {"githubUsername", false, u"", u" al ", "saveGitHub",
     [](const AppSettings& s) { return s.githubUsername(); },
     [](AppSettings& s, const QString& v) { s.setGithubUsername(v); }},
    {"autoBackupEnabled", false, u"false", u"true", "saveGitHub",
     [](const AppSettings& s) { return QString::fromLatin1(s.autoBackupEnabled() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setAutoBackupEnabled(v == QLatin1String("true")); }},
    {"snapshotName", false, u"", u"Al Smith", "saveSnapshotIdentity",
     [](const AppSettings& s) { return s.snapshotName(); },
     [](AppSettings& s, const QString& v) { s.setSnapshotName(v); }},
    {"hasConfirmedSnapshotIdentity", false, u"false", u"true", "saveSnapshotIdentity",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasConfirmedSnapshotIdentity() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasConfirmedSnapshotIdentity(v == QLatin1String("true")); }},
    {"bitbucketEmail", false, u"", u"al@example.org", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketEmail(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketEmail(v); }},
    {"bitbucketUsername", false, u"", u"al", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketUsername(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketUsername(v); }},
    {"bitbucketToken", true, u"", u"bb-token", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketToken(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketToken(v); }},
    {"bitbucketDisplayName", false, u"", u"Al Smith", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketDisplayName(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketDisplayName(v); }},
    {"bitbucketAccountId", false, u"", u"{1234}", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketAccountId(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketAccountId(v); }},
    {"bitbucketWorkspace", false, u"", u"team", "saveBitbucket",
     [](const AppSettings& s) { return s.bitbucketWorkspace(); },
     [](AppSettings& s, const QString& v) { s.setBitbucketWorkspace(v); }},
    {"bitbucketVerified", false, u"true", u"false", "saveBitbucket",
     [](const AppSettings& s) { return QString::fromLatin1(s.bitbucketVerified() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setBitbucketVerified(v == QLatin1String("true")); }},
    {"ftpHost", false, u"", u"ftp.example.org", "saveFTP",
     [](const AppSettings& s) { return s.ftpHost(); },
     [](AppSettings& s, const QString& v) { s.setFtpHost(v); }},
    {"ftpPort", false, u"", u"2121", "saveFTP",
     [](const AppSettings& s) { return s.ftpPort(); },
     [](AppSettings& s, const QString& v) { s.setFtpPort(v); }},
    {"ftpUsername", true, u"", u"webuser", "saveFTP",
     [](const AppSettings& s) { return s.ftpUsername(); },
     [](AppSettings& s, const QString& v) { s.setFtpUsername(v); }},
    {"ftpPassword", true, u"", u"\tp@ss wörd \r\n", "saveFTP",
     [](const AppSettings& s) { return s.ftpPassword(); },
     [](AppSettings& s, const QString& v) { s.setFtpPassword(v); }},
    {"ftpProtocol", false, u"ftp", u"sftp", "saveFTP",
     [](const AppSettings& s) { return toString(s.ftpProtocol()); },
     [](AppSettings& s, const QString& v) { s.setFtpProtocol(*fromString<FTPProtocol>(v)); }},
    {"autoPublishEnabled", false, u"false", u"true", "saveFTP",
     [](const AppSettings& s) { return QString::fromLatin1(s.autoPublishEnabled() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setAutoPublishEnabled(v == QLatin1String("true")); }},
    {"hasSeenKelveTooltip", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenKelveTooltip() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenKelveTooltip(v == QLatin1String("true")); }},
    {"hasSeenNudge", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenNudge() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenNudge(v == QLatin1String("true")); }},
    {"hasSeenFeedbackPrompt", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenFeedbackPrompt() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenFeedbackPrompt(v == QLatin1String("true")); }},
    {"hasSeenOnboarding", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenOnboarding() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenOnboarding(v == QLatin1String("true")); }},
    {"hasSeenPublishHint", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenPublishHint() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenPublishHint(v == QLatin1String("true")); }},
    {"totalKelveCount", false, u"0", u"31", "save",
     [](const AppSettings& s) { return QString::number(s.totalKelveCount()); },
     [](AppSettings& s, const QString& v) { s.setTotalKelveCount(v.toLongLong()); }},
    {"hasSeenGraduationNudge", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenGraduationNudge() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenGraduationNudge(v == QLatin1String("true")); }},
    {"hasSeenGitGraduationNudge", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.hasSeenGitGraduationNudge() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setHasSeenGitGraduationNudge(v == QLatin1String("true")); }},
    {"terminologyNudgesDisabled", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.terminologyNudgesDisabled() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setTerminologyNudgesDisabled(v == QLatin1String("true")); }},
    {"showKelveCelebration", false, u"true", u"false", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.showKelveCelebration() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setShowKelveCelebration(v == QLatin1String("true")); }},
    {"consecutiveGoodMessages", false, u"0", u"3", "save",
     [](const AppSettings& s) { return QString::number(s.consecutiveGoodMessages()); },
     [](AppSettings& s, const QString& v) { s.setConsecutiveGoodMessages(v.toLongLong()); }},
    {"kelveRemindersEnabled", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.kelveRemindersEnabled() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setKelveRemindersEnabled(v == QLatin1String("true")); }},
    {"reminderIntervalHours", false, u"4", u"12", "save",
     [](const AppSettings& s) { return QString::number(s.reminderIntervalHours()); },
     [](AppSettings& s, const QString& v) { s.setReminderIntervalHours(v.toLongLong()); }},
    {"notifyBackupFailed", false, u"true", u"false", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.notifyBackupFailed() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setNotifyBackupFailed(v == QLatin1String("true")); }},
    {"notifyBackupSucceeded", false, u"false", u"true", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.notifyBackupSucceeded() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setNotifyBackupSucceeded(v == QLatin1String("true")); }},
    {"notifyLargeUnkelvedChanges", false, u"true", u"false", "save",
     [](const AppSettings& s) { return QString::fromLatin1(s.notifyLargeUnkelvedChanges() ? "true" : "false"); },
     [](AppSettings& s, const QString& v) { s.setNotifyLargeUnkelvedChanges(v == QLatin1String("true")); }},
    };
    return list;
}

const QStringList kAccounts = {"ai-api-key", "github-pat", "bitbucket-token", "ftp-username", "ftp-password"};

std::unique_ptr<AppSettings> loadedSettings()
{
    auto settings = std::make_unique<AppSettings>();
    if (!QCoro::waitFor(settings->whenLoaded(std::chrono::seconds(20))))
        qFatal("The keyring did not answer");
    return settings;
}

void resetStores()
{
    auto defaults = UserDefaults::open();
    defaults->clear();
    defaults->sync();
    for (const QString& account : kAccounts)
        QVERIFY(QCoro::waitFor(KeychainHelper::remove(account)));
}

void store(const QString& key, const QString& value)
{
    auto defaults = UserDefaults::open();
    defaults->setValue(key, value);
    defaults->sync();
}

QByteArray settingsFileBytes()
{
    QFile file(UserDefaults::open()->fileName());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The keyring items of an account, as the Secret Service lists them.
int keyringItemCount(const QString& account)
{
    QProcess tool;
    tool.start("secret-tool", {"search", "--all", "server", KeychainHelper::serviceName, "user", account});
    tool.waitForFinished(20000);
    return int(tool.readAllStandardOutput().count("\nsecret = ") + tool.readAllStandardError().count("\nsecret = "));
}
}

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { resetStores(); }
    void emptyStoreGivesInitialValues();
    void storedValuesAreRepaired_data();
    void storedValuesAreRepaired();
    void eachSaveKeepsOnlyItsOwnProperties_data();
    void eachSaveKeepsOnlyItsOwnProperties();
    void writesNotifyOnlyOnChange();
    void computedMembers_data();
    void computedMembers();
    void secretsLiveOnlyInTheKeyring();
    void keychainHelperRoundTrip();
    void saveBeforeSecretsArrive();
    void legacyFtpUserNameMovesToKeyring();
    void clearFTPForgetsTheServer();
    void snapshotIdentity();
    void snapshotNameWritesSettleOnTheLast();
    void secretWritesSettleOnTheLast();
    void apiKeyBelongsToItsProvider();
};

void SettingsTest::initTestCase()
{
    TestEnv::isolateProcess();
    TestEnv::require("VK_DBUS_ADDRESS");
}

void SettingsTest::emptyStoreGivesInitialValues()
{
    auto settings = loadedSettings();
    for (const Property& p : properties())
        QCOMPARE(p.get(*settings), QString::fromUtf16(p.initial));
}

void SettingsTest::storedValuesAreRepaired_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("loaded");
    auto row = [](const char* name, const char* key, const char* stored, const char* property, const char* loaded) {
        QTest::newRow(name) << QString::fromUtf8(key) << QString::fromUtf8(stored) << QString::fromUtf8(property)
                            << QString::fromUtf8(loaded);
    };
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
    store(key, stored);
    auto settings = loadedSettings();
    for (const Property& p : properties()) {
        if (QLatin1String(p.name) == property)
            QCOMPARE(p.get(*settings), loaded);
    }
}

void SettingsTest::eachSaveKeepsOnlyItsOwnProperties_data()
{
    QTest::addColumn<QString>("owner");
    for (const char* owner : {"save", "saveGitHub", "saveSnapshotIdentity", "saveBitbucket", "saveFTP"})
        QTest::newRow(owner) << QString::fromLatin1(owner);
}

void SettingsTest::eachSaveKeepsOnlyItsOwnProperties()
{
    QFETCH(QString, owner);
    {
        auto settings = loadedSettings();
        for (const Property& p : properties())
            p.set(*settings, QString::fromUtf16(p.changed));
        const QHash<QString, std::function<void()>> saves = {
            {"save", [&] { settings->save(); }},
            {"saveGitHub", [&] { settings->saveGitHub(); }},
            {"saveSnapshotIdentity", [&] { settings->saveSnapshotIdentity(); }},
            {"saveBitbucket", [&] { settings->saveBitbucket(); }},
            {"saveFTP", [&] { settings->saveFTP(); }},
        };
        saves[owner]();
        QCoro::waitFor(settings->whenSecretsWritten());
        // A secret keeps its untrimmed text in memory.
        QCOMPARE(settings->apiKey(), QString::fromUtf16(u"  sk-ÄÖ–秘密 "));
    }
    auto reloaded = loadedSettings();
    for (const Property& p : properties()) {
        QString expected = QString::fromUtf16(owner == QLatin1String(p.owner) ? p.changed : p.initial);
        // Secrets are stored trimmed, a password only of its line breaks.
        if (p.secret && QLatin1String(p.name) == QLatin1String("ftpPassword"))
            expected.remove(QRegularExpression(QStringLiteral("[\r\n]+$")));
        else if (p.secret)
            expected = expected.trimmed();
        QVERIFY2(p.get(*reloaded) == expected, p.name);
    }
}

void SettingsTest::writesNotifyOnlyOnChange()
{
    auto settings = loadedSettings();
    QSignalSpy apiKey(settings.get(), &AppSettings::apiKeyChanged);
    QSignalSpy count(settings.get(), &AppSettings::totalKelveCountChanged);
    QSignalSpy style(settings.get(), &AppSettings::namingStyleChanged);
    settings->setApiKey(QString());
    settings->setTotalKelveCount(0);
    settings->setNamingStyle(NamingStyle::vimbo);
    QCOMPARE(apiKey.count() + count.count() + style.count(), 0);
    settings->setApiKey(QStringLiteral("k"));
    settings->setApiKey(QStringLiteral("k"));
    settings->setTotalKelveCount(1);
    settings->setNamingStyle(NamingStyle::git);
    QCOMPARE(apiKey.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(style.count(), 1);
    QVERIFY(!settingsFileBytes().contains("vimbokelve.naming.style")); // a write alone persists nothing
}

void SettingsTest::computedMembers_data()
{
    QTest::addColumn<QStringList>("assignments"); // "property=value"
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected");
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
    for (const QString& assignment : assignments) {
        const QString name = assignment.section('=', 0, 0);
        for (const Property& p : properties()) {
            if (QLatin1String(p.name) == name)
                p.set(*settings, assignment.section('=', 1));
        }
    }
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
        settings->save();
        settings->setApiKey(QStringLiteral("sk-second-ключ"));
        settings->save();
        QCoro::waitFor(settings->whenSecretsWritten());
    }
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("sk-second-ключ"));
    QCOMPARE(keyringItemCount("ai-api-key"), 1);
    QVERIFY(settingsFileBytes().contains("vimbokelve.ai.provider"));
    QVERIFY(!settingsFileBytes().contains("sk-"));

    auto settings = loadedSettings();
    QCOMPARE(settings->apiKey(), QStringLiteral("sk-second-ключ"));
    settings->setApiKey(QStringLiteral(" \t "));
    settings->save();
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), std::nullopt);
    QCOMPARE(keyringItemCount("ai-api-key"), 0);
    QVERIFY(!settings->hasAPIKey());
}

void SettingsTest::keychainHelperRoundTrip()
{
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::nullopt);
    QVERIFY(QCoro::waitFor(KeychainHelper::remove("github-pat")));
    const QString secret = QString::fromUtf16(u"pässwörd – 秘密 🔑");
    QVERIFY(QCoro::waitFor(KeychainHelper::save(secret, "github-pat")));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), secret);
    QVERIFY(!QCoro::waitFor(KeychainHelper::save(QString(QChar(0xD800)), "github-pat"))); // not encodable
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), secret);
    QVERIFY(QCoro::waitFor(KeychainHelper::remove("github-pat")));
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::nullopt);
}

void SettingsTest::saveBeforeSecretsArrive()
{
    QVERIFY(QCoro::waitFor(KeychainHelper::save("stored-key", "ai-api-key")));
    QVERIFY(QCoro::waitFor(KeychainHelper::save("stored-token", "github-pat")));
    AppSettings settings;
    QVERIFY(!settings.isLoaded());
    settings.setGithubToken(QStringLiteral("typed-token")); // typed before the keyring answered
    settings.setHasSeenNudge(true);
    settings.save();
    settings.saveGitHub();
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
    settings->saveFTP();
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(keyringItemCount("ftp-password"), 1);

    settings->clearFTP();
    QCoro::waitFor(settings->whenSecretsWritten());
    QCOMPARE(keyringItemCount("ftp-username"), 0);
    QCOMPARE(keyringItemCount("ftp-password"), 0);
    auto defaults = UserDefaults::open();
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
    settings->setHasConfirmedSnapshotIdentity(true);
    settings->saveSnapshotIdentity(); // empty name: both keys written, git left alone
    QVERIFY(TestSupport::waitUntilGitIsIdle());
    QCOMPARE(userName(), before);
    QCOMPARE(UserDefaults::open()->value("vimbokelve.snapshot.identityConfirmed").toString(), QStringLiteral("true"));
    QVERIFY(UserDefaults::open()->contains("vimbokelve.snapshot.name"));

    settings->setSnapshotName(QString::fromUtf16(u"Zoë Doe"));
    settings->saveSnapshotIdentity();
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
    for (const QString& name : {QStringLiteral("Z"), QStringLiteral("Zo"), QString::fromUtf16(u"Zoë R")}) {
        settings->setSnapshotName(name);
        settings->saveSnapshotIdentity();
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(!settings->isWritingSnapshotName());
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(userName(), QString::fromUtf16(u"Zoë R"));

    // A global configuration git cannot write: the failure is reported and the stored name kept.
    const QString config = QDir::home().filePath(".gitconfig");
    const QString aside = config + ".aside";
    QVERIFY(QFile::rename(config, aside));
    QVERIFY(QDir().mkpath(config));
    settings->setSnapshotName(QStringLiteral("Blocked"));
    settings->saveSnapshotIdentity();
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
    for (const QString& key : {QStringLiteral("s"), QStringLiteral(""), QStringLiteral("sk"), QStringLiteral(" "),
                               QStringLiteral("sk-last ")}) {
        settings->setApiKey(key);
        settings->save();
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
    settings->save();
    QCoro::waitFor(settings->whenSecretsWritten());
    QVERIFY(settings->secretWriteFailed("ai-api-key"));
    QCOMPARE(finished.last().at(1).toBool(), false);
    QCOMPARE(settings->apiKey(), unstorable);
    QCOMPARE(QCoro::waitFor(KeychainHelper::load("ai-api-key")), QStringLiteral("sk-last"));
    settings->setApiKey(QStringLiteral("sk-again"));
    settings->save();
    QCoro::waitFor(settings->whenSecretsWritten());
    QVERIFY(!settings->secretWriteFailed("ai-api-key"));
}

void SettingsTest::apiKeyBelongsToItsProvider()
{
    {
        auto settings = loadedSettings();
        settings->setApiKey(QStringLiteral("sk-ant"));
        QVERIFY(settings->hasAPIKey()); // a key from before the provider was recorded: the current provider's
        settings->setAiProvider(AIProvider::gemini);
        QVERIFY(settings->apiKeyNeedsConfirmation());
        QVERIFY(!settings->hasAPIKey());
        settings->save();
        QCoro::waitFor(settings->whenSecretsWritten());
    }
    auto settings = loadedSettings();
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
