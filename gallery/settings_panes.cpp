// The settings screen: the whole page at the three naming levels, and each group in its states.
#include "Gallery.h"

#include "design/AppContext.h"
#include "platform/Endpoints.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/settings/AIAssistantPane.h"
#include "screens/settings/AboutPane.h"
#include "screens/settings/AppearancePane.h"
#include "screens/settings/BitbucketPane.h"
#include "screens/settings/GitHubPane.h"
#include "screens/settings/PublishingPane.h"
#include "screens/settings/TerminologyPane.h"
#include "screens/settings/NotificationsPane.h"
#include "screens/settings/RemindersPane.h"
#include "screens/settings/SettingsControls.h"
#include "screens/settings/SettingsView.h"
#include "screens/settings/SkillFiles.h"
#include "screens/settings/SkillPane.h"
#include "design/AppObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include "design/Alert.h"
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace {
constexpr int kWidth = 720;

// The settings at their initial values (the gallery shares one settings object between pages).
AppSettings* fresh(const GalleryContext& c)
{
    AppSettings* s = c.settings;
    s->setAiProvider(AIProvider::claude);
    s->confirmApiKeyForProvider();
    s->setApiKey(QString());
    s->setCommitDescriptionMode(CommitDescriptionMode::automatic);
    s->setAppearanceMode(AppearanceMode::system);
    s->setHasSeenGraduationNudge(false);
    s->setTerminologyNudgesDisabled(false);
    s->setShowKelveCelebration(true);
    s->setKelveRemindersEnabled(false);
    s->setReminderIntervalHours(4);
    s->setNotifyBackupFailed(true);
    s->setNotifyBackupSucceeded(false);
    s->setNotifyLargeUnkelvedChanges(true);
    s->setGithubToken(QString());
    s->setGithubUsername(QString());
    s->setAutoBackupEnabled(false);
    s->setSnapshotName(QString());
    s->setBitbucketToken(QString());
    s->setBitbucketWorkspace(QString());
    s->setBitbucketDisplayName(QString());
    s->setBitbucketUsername(QString());
    s->setBitbucketVerified(true);
    s->setFtpHost(QString());
    s->setFtpPort(QString());
    s->setFtpUsername(QString());
    s->setFtpPassword(QString());
    s->setFtpProtocol(FTPProtocol::ftp);
    s->setAutoPublishEnabled(false);
    return s;
}

QWidget* group(const QString& icon, const QString& title, QWidget* content)
{
    auto* card = new SettingsGroup(icon, title);
    card->setFixedWidth(kWidth);
    card->content()->addWidget(content);
    return card;
}

QWidget* aiGroup(QWidget* pane)
{
    return group(QStringLiteral("lightbulb.fill"), QStringLiteral("AI Assistant"), pane);
}

// A home folder for the skill pages that lives to the end of the run.
QString skillHome()
{
    auto* dir = new QTemporaryDir();
    QObject::connect(qApp, &QObject::destroyed, [dir] { delete dir; });
    return dir->path();
}

QWidget* skillGroup(SkillPane* pane)
{
    pane->checkInstallation();
    return group(QStringLiteral("sparkles"), QStringLiteral("Works with Claude Code"), pane);
}

void writeSkill(const QString& home, const QByteArray& text)
{
    QDir().mkpath(SkillFiles::skillFolder(home));
    QFile file(SkillFiles::skillFile(home));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

VK_GALLERY_PAGE_PER_LEVEL("settings-page", [](const GalleryContext& c) -> QWidget* {
    fresh(c);
    auto* objects = new AppObjects(qApp);
    AppContext context = objects->context();
    context.settings = c.settings;
    auto* view = new SettingsView(context);
    // As tall as the content laid out at the page's width (wrapped lines included): the whole screen, no scroll bar.
    const QWidget* content = view->scrollArea()->widget();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(960) : content->sizeHint().height();
    view->setFixedSize(960, height);
    return view;
});

VK_GALLERY_PAGE("settings-ai-no-key", [](const GalleryContext& c) -> QWidget* {
    return aiGroup(new AIAssistantPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-ai-key-manual", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setAiProvider(AIProvider::gemini);
    s->confirmApiKeyForProvider();
    s->setApiKey(QStringLiteral("gm-0123456789"));
    s->setCommitDescriptionMode(CommitDescriptionMode::manual);
    return aiGroup(new AIAssistantPane(s));
});

VK_GALLERY_PAGE("settings-ai-key-for-other-provider", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setApiKey(QStringLiteral("sk-ant-0123456789"));
    s->setAiProvider(AIProvider::chatgpt);
    return aiGroup(new AIAssistantPane(s));
});

VK_GALLERY_PAGE("settings-ai-key-not-stored", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    auto* pane = new AIAssistantPane(s);
    s->setApiKey(QStringLiteral("sk-ant-0123456789"));
    // Drawn where there is no keyring (run-gallery.sh runs this page again without one): the write fails as it
    // does on a desktop without one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QElapsedTimer waited;
        waited.start();
        while (!s->secretWriteFailed(QStringLiteral("ai-api-key")) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return aiGroup(pane);
});

VK_GALLERY_PAGE("settings-terminology", [](const GalleryContext& c) -> QWidget* {
    return group(QStringLiteral("textformat"), QStringLiteral("Terminology"), new TerminologyPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-terminology-after-nudge", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setHasSeenGraduationNudge(true);
    s->setNamingStyle(NamingStyle::both);
    return group(QStringLiteral("textformat"), QStringLiteral("Terminology"), new TerminologyPane(s));
});

VK_GALLERY_PAGE("settings-appearance", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setAppearanceMode(c.look == Look::dark ? AppearanceMode::dark : AppearanceMode::system);
    return group(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Appearance"), new AppearancePane(s));
});

VK_GALLERY_PAGE_PER_LEVEL("settings-reminders-on", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setKelveRemindersEnabled(true);
    s->setReminderIntervalHours(24);
    return group(QStringLiteral("bell.badge"), RemindersPane::groupTitle(int(c.naming)), new RemindersPane(s));
});

VK_GALLERY_PAGE("settings-reminders-off", [](const GalleryContext& c) -> QWidget* {
    return group(QStringLiteral("bell.badge"), RemindersPane::groupTitle(int(c.naming)), new RemindersPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-notifications", [](const GalleryContext& c) -> QWidget* {
    return group(QStringLiteral("bell"), QStringLiteral("Notifications"), new NotificationsPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-about", [](const GalleryContext&) -> QWidget* {
    return group(QStringLiteral("info.circle"), QStringLiteral("About"),
                 new AboutPane(SettingsView::versionText(), SettingsView::buildText()));
});

VK_GALLERY_PAGE("settings-skill-not-installed", [](const GalleryContext&) -> QWidget* {
    return skillGroup(new SkillPane(skillHome()));
});

VK_GALLERY_PAGE("settings-skill-installing", [](const GalleryContext&) -> QWidget* {
    auto* pane = new SkillPane(skillHome());
    QWidget* card = skillGroup(pane);
    pane->findChild<QAbstractButton*>(QStringLiteral("installSkillButton"))->click();
    // The install itself is queued to run once the busy face is drawn: left undone, the picture keeps that face.
    QCoreApplication::removePostedEvents(pane, QEvent::MetaCall);
    return card;
});

VK_GALLERY_PAGE("settings-skill-installed", [](const GalleryContext&) -> QWidget* {
    const QString home = skillHome();
    SkillFiles::install(home);
    return skillGroup(new SkillPane(home));
});

VK_GALLERY_PAGE("settings-skill-update-available", [](const GalleryContext&) -> QWidget* {
    const QString home = skillHome();
    writeSkill(home, "<!-- vimbokelve-skill-version: 1.0.0 -->\n");
    return skillGroup(new SkillPane(home));
});

VK_GALLERY_PAGE("settings-skill-failed", [](const GalleryContext&) -> QWidget* {
    const QString home = skillHome();
    QDir().mkpath(home + QStringLiteral("/.claude"));
    QFile blocker(home + QStringLiteral("/.claude/skills"));
    if (blocker.open(QIODevice::WriteOnly))
        blocker.write("not a folder");
    blocker.close();
    auto* pane = new SkillPane(home);
    QWidget* card = skillGroup(pane);
    pane->installSkill();
    return card;
});

QWidget* cloudGroup(QWidget* pane)
{
    return group(QStringLiteral("cloud.fill"), QStringLiteral("Cloud Sharing"), pane);
}

QWidget* bitbucketGroup(QWidget* pane)
{
    return group(QStringLiteral("cube.transparent"), QStringLiteral("Bitbucket Cloud"), pane);
}

QWidget* publishingGroup(QWidget* pane)
{
    return group(QStringLiteral("paperplane.fill"), QStringLiteral("Publishing"), pane);
}

void connectGitHub(AppSettings* s)
{
    s->setGithubToken(QStringLiteral("ghp_0123456789abcdefghij"));
    s->setGithubUsername(QStringLiteral("octo-cat"));
    s->setSnapshotName(QStringLiteral("Octo Cat"));
    s->setAutoBackupEnabled(true);
}

VK_GALLERY_PAGE("settings-github-introduction", [](const GalleryContext& c) -> QWidget* {
    return cloudGroup(new GitHubPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-github-key-creator", [](const GalleryContext& c) -> QWidget* {
    auto* pane = new GitHubPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("githubHaveAccountButton"))->click();
    return cloudGroup(pane);
});

VK_GALLERY_PAGE_PER_LEVEL("settings-github-connected", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    connectGitHub(s);
    return cloudGroup(new GitHubPane(s));
});

// The key creator with a pasted key while GitHub is asked about it, and after GitHub turned it down.
QWidget* githubKeyCheck(const GalleryContext& c, const QString& apiBase)
{
    Endpoints::set(QStringLiteral("githubApiBase"), apiBase);
    auto* pane = new GitHubPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("githubHaveAccountButton"))->click();
    auto* field = pane->findChild<QLineEdit*>(QStringLiteral("githubTokenField"));
    field->setText(QStringLiteral("ghp_R2x9Lq7Vb4Tn8Wc1Zk5Md3Hf6Js0Pa"));
    Q_EMIT field->returnPressed();
    return cloudGroup(pane);
}

VK_GALLERY_PAGE("settings-github-key-checking", [](const GalleryContext& c) -> QWidget* {
    QWidget* page = githubKeyCheck(c, Gallery::silentServer());
    Endpoints::set(QStringLiteral("githubApiBase"), QString());
    return page;
});

VK_GALLERY_PAGE("settings-github-key-refused", [](const GalleryContext& c) -> QWidget* {
    static auto* server = new FakeHttpServer(qApp);
    server->on("GET", "/user", FakeHttpServer::json(401, R"({"message":"Bad credentials"})"));
    QWidget* page = githubKeyCheck(c, server->baseUrl());
    auto* error = page->findChild<QWidget*>(QStringLiteral("githubError"));
    Gallery::waitUntil([error] { return error->isVisibleTo(error->window()); });
    Endpoints::set(QStringLiteral("githubApiBase"), QString());
    return page;
});

VK_GALLERY_PAGE("settings-bitbucket-introduction", [](const GalleryContext& c) -> QWidget* {
    return bitbucketGroup(new BitbucketPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-bitbucket-form", [](const GalleryContext& c) -> QWidget* {
    auto* pane = new BitbucketPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("bitbucketHaveAccountButton"))->click();
    pane->findChild<QLineEdit*>(QStringLiteral("bitbucketWorkspaceField"))->setText(QStringLiteral("orvelstudio"));
    pane->findChild<QLineEdit*>(QStringLiteral("bitbucketTokenField"))->setText(QStringLiteral("ATATT3-0123456789abcdef"));
    return bitbucketGroup(pane);
});

VK_GALLERY_PAGE("settings-bitbucket-validating", [](const GalleryContext& c) -> QWidget* {
    Endpoints::set(QStringLiteral("bitbucketApiBase"), Gallery::silentServer());
    auto* pane = new BitbucketPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("bitbucketHaveAccountButton"))->click();
    pane->findChild<QLineEdit*>(QStringLiteral("bitbucketUserField"))->setText(QStringLiteral("rnovask"));
    pane->findChild<QLineEdit*>(QStringLiteral("bitbucketWorkspaceField"))->setText(QStringLiteral("orvelstudio"));
    pane->findChild<QLineEdit*>(QStringLiteral("bitbucketTokenField"))->setText(QStringLiteral("ATATT3-0123456789abcdef"));
    pane->findChild<QAbstractButton*>(QStringLiteral("bitbucketConnectButton"))->click();
    Endpoints::set(QStringLiteral("bitbucketApiBase"), QString());
    return bitbucketGroup(pane);
});

VK_GALLERY_PAGE("settings-bitbucket-connected", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setBitbucketToken(QStringLiteral("ATATT3-0123456789abcdef"));
    s->setBitbucketWorkspace(QStringLiteral("orvelstudio"));
    s->setBitbucketDisplayName(QStringLiteral("Orvel Studio"));
    s->setBitbucketUsername(QStringLiteral("rnovask"));
    return bitbucketGroup(new BitbucketPane(s));
});

VK_GALLERY_PAGE("settings-bitbucket-not-verified", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setBitbucketToken(QStringLiteral("ATATT3-0123456789abcdef"));
    s->setBitbucketWorkspace(QStringLiteral("orvelstudio"));
    s->setBitbucketDisplayName(QStringLiteral("orvelstudio"));
    s->setBitbucketVerified(false);
    return bitbucketGroup(new BitbucketPane(s));
});

VK_GALLERY_PAGE("settings-publishing-form", [](const GalleryContext& c) -> QWidget* {
    return publishingGroup(new PublishingPane(fresh(c)));
});

VK_GALLERY_PAGE("settings-publishing-form-invalid", [](const GalleryContext& c) -> QWidget* {
    auto* pane = new PublishingPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("sftpSegment"))->click();
    pane->findChild<QLineEdit*>(QStringLiteral("ftpHostField"))->setText(QStringLiteral("me@example.org"));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpUserField"))->setText(QStringLiteral("me"));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpPasswordField"))->setText(QStringLiteral("secret"));
    pane->findChild<QAbstractButton*>(QStringLiteral("ftpTestButton"))->click();
    return publishingGroup(pane);
});

// The form filled in for a server at `port` on this machine, its "Test Connection" pressed.
PublishingPane* testedServer(const GalleryContext& c, quint16 port)
{
    auto* pane = new PublishingPane(fresh(c));
    pane->findChild<QAbstractButton*>(QStringLiteral("sftpSegment"))->click();
    pane->findChild<QLineEdit*>(QStringLiteral("ftpHostField"))->setText(QStringLiteral("127.0.0.1"));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpPortField"))->setText(QString::number(port));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpUserField"))->setText(QStringLiteral("orvel"));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpPasswordField"))->setText(QStringLiteral("secret"));
    pane->findChild<QAbstractButton*>(QStringLiteral("ftpTestButton"))->click();
    return pane;
}

VK_GALLERY_PAGE("settings-publishing-testing", [](const GalleryContext& c) -> QWidget* {
    PublishingPane* pane = testedServer(c, QUrl(Gallery::silentServer()).port());
    // The test's tool ends with the picture rather than running on past the gallery.
    QObject::connect(pane, &QObject::destroyed, [] { Gallery::closeSilentConnections(); });
    return publishingGroup(pane);
});

VK_GALLERY_PAGE("settings-publishing-test-failed", [](const GalleryContext& c) -> QWidget* {
    // Nothing listens on port 1: the server refuses the connection.
    PublishingPane* pane = testedServer(c, 1);
    Gallery::waitUntil([pane] { return !pane->isTesting(); });
    return publishingGroup(pane);
});

VK_GALLERY_PAGE_PER_LEVEL("settings-publishing-connected", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setFtpProtocol(FTPProtocol::sftp);
    s->setFtpHost(QStringLiteral("ftp.orvel.example"));
    s->setFtpUsername(QStringLiteral("orvel"));
    s->setFtpPassword(QStringLiteral("secret"));
    s->setAutoPublishEnabled(true);
    auto* pane = new PublishingPane(s);
    pane->screenShown();
    return publishingGroup(pane);
});

// Connected to a server no project was published to yet from the sheet, with automatic publishing on: the pane
// says that it waits.
VK_GALLERY_PAGE("settings-publishing-waits", [](const GalleryContext& c) -> QWidget* {
    AppSettings* s = fresh(c);
    s->setFtpProtocol(FTPProtocol::sftp);
    s->setFtpHost(QStringLiteral("new.orvel.example"));
    s->setFtpUsername(QStringLiteral("orvel"));
    s->setFtpPassword(QStringLiteral("secret"));
    s->setAutoPublishEnabled(true);
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Bakery");
    project.path = QDir::tempPath();
    project.createdAt = QDateTime::currentDateTimeUtc();
    project.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    auto* store = new ProjectStore;
    store->setProjects({project});
    auto* pane = new PublishingPane(s, store);
    store->setParent(pane);
    pane->screenShown();
    return publishingGroup(pane);
});

// Connected to a plain FTP server, which offers no encryption: the pane names the server and says so.
VK_GALLERY_PAGE("settings-publishing-no-encryption", [](const GalleryContext& c) -> QWidget* {
    auto* pane = new PublishingPane(fresh(c));
    if (qEnvironmentVariableIsEmpty("VK_FTP_PORT")) {
        std::fprintf(stderr, "warning: no FTP server: settings-publishing-no-encryption shows the empty form\n");
        return publishingGroup(pane);
    }
    const TestEnv::FtpAccount server = TestEnv::ftp();
    pane->findChild<QLineEdit*>(QStringLiteral("ftpHostField"))->setText(server.host);
    pane->findChild<QLineEdit*>(QStringLiteral("ftpPortField"))->setText(QString::number(server.port));
    pane->findChild<QLineEdit*>(QStringLiteral("ftpUserField"))->setText(server.user);
    pane->findChild<QLineEdit*>(QStringLiteral("ftpPasswordField"))->setText(server.password);
    pane->findChild<QAbstractButton*>(QStringLiteral("ftpTestButton"))->click();
    Gallery::waitUntil([pane] { return !pane->isTesting(); });
    return publishingGroup(pane);
});

VK_GALLERY_PAGE("settings-publishing-ftp-alert", [](const GalleryContext&) -> QWidget* {
    return PublishingPane::createFtpWarning(nullptr);
});

VK_GALLERY_PAGE("settings-controls", [](const GalleryContext&) -> QWidget* {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    auto* on = new VimboToggle(true);
    auto* off = new VimboToggle(false);
    layout->addWidget(new SettingsRow(QStringLiteral("Switch on"), QStringLiteral("A row with a divider"), true, on));
    layout->addWidget(new SettingsRow(QStringLiteral("Switch off"), QStringLiteral("The last row"), false, off));
    auto* menu = new SettingsMenu(220, {{QStringLiteral("4 hours"), 4}, {QStringLiteral("8 hours"), 8}});
    menu->setCurrent(4);
    layout->addWidget(new SettingsRow(QStringLiteral("Dropdown"), QStringLiteral("Closed look"), false, menu));
    column->setFixedWidth(kWidth - 40);
    return column;
});
}
