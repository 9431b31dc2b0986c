// The kelve-it sheet: composing (first kelve, one private key found or two), with hints and errors, the AI at work
// and refused, the snapshot under way (also on an idea) and refused, a cloud copy with newer work; after the
// snapshot (the countdown, editing the description, the feedback card); the naming-level nudge.
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/HintState.h"
#include "monitoring/FolderWatcher.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/publish/PublishAfterSnapshot.h"
#include "sheets/snapshot/KelveItCompletion.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace {

// A project folder with a first snapshot and a few changes, watched; lives for the whole run. A pre-commit hook,
// when given, runs before each snapshot.
struct Fixture {
    QTemporaryDir dir;
    FolderWatcher watcher;
    ProjectStore store;
    HintState hints;

    void git(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        const QStringList identity{"-c", "user.name=Gallery", "-c", "user.email=gallery@localhost"};
        p.start(QStringLiteral("git"), identity + args);
        p.waitForFinished();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // A first snapshot, then `changes` written over it.
    explicit Fixture(const QList<std::pair<QString, QByteArray>>& changes, const QByteArray& preCommitHook = {})
    {
        git({"init", "-q", "-b", "main"});
        write("index.html", "<h1>Home</h1>\n");
        write("style.css", "body {}\n");
        git({"add", "-A"});
        git({"commit", "-q", "-m", "Start"});
        for (const auto& [name, bytes] : changes)
            write(name, bytes);
        if (!preCommitHook.isEmpty()) {
            const QString hook = dir.filePath(QStringLiteral(".git/hooks/pre-commit"));
            write(QStringLiteral(".git/hooks/pre-commit"), "#!/bin/sh\n" + preCommitHook);
            QFile::setPermissions(hook, QFile::permissions(hook) | QFileDevice::ExeOwner);
        }
        Gallery::watch(&watcher, dir.path());
    }
};

const QByteArray privateKey = "-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----\n";

const QList<std::pair<QString, QByteArray>> siteChanges{
    {"index.html", "<h1>Home</h1>\n<form>contact</form>\n"},
    {"contact.html", "<form></form>\n"},
    {"about.html", "<p>About</p>\n"},
    {"images/logo.svg", "<svg/>\n"},
    {"notes.md", "todo\n"},
    {"keys/server.pem", privateKey},
};

Fixture& fixture()
{
    static Fixture* f = new Fixture(siteChanges); // kept to the end of the run
    return *f;
}

// Two files that may hold private keys, one of them deep in folders with a long name.
Fixture& keysFixture()
{
    static Fixture* f = new Fixture({
        {"index.html", "<h1>Home</h1>\n<p>Payments</p>\n"},
        {"certificates/production/payments-gateway.internal.example.com.pem", privateKey},
        {"deploy/server.key", privateKey},
        {"deploy/deploy_key", privateKey}, // no extension: known by its contents
    });
    return *f;
}

void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

KelveItSheet* sheet(const GalleryContext& c, std::optional<QString> prefill, Fixture& f = fixture(),
                    const std::optional<QString>& remoteURL = std::nullopt)
{
    AppContext context;
    context.settings = c.settings;
    context.folderWatcher = &f.watcher;
    context.projectStore = &f.store;
    context.hints = &f.hints;
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Site");
    project.path = f.dir.path();
    project.remoteURL = remoteURL;
    project.isSynced = remoteURL.has_value();
    auto* s = new KelveItSheet(context, project, std::move(prefill));
    s->show();
    waitUntil([s] { return s->composer()->isOpeningDone(); });
    return s;
}

void resetSettings(const GalleryContext& c, qint64 total, bool seenTooltip)
{
    c.settings->setApiKey(QString());
    c.settings->setCommitDescriptionMode(CommitDescriptionMode::manual);
    c.settings->setTotalKelveCount(total);
    c.settings->setConsecutiveGoodMessages(0);
    c.settings->setHasSeenKelveTooltip(seenTooltip);
    c.settings->setShowKelveCelebration(true);
}

// A change to save, also once the pictures before have saved everything.
void freshChange()
{
    Fixture& f = fixture();
    f.write("contact.html", "<form>" + QUuid::createUuid().toByteArray() + "</form>\n");
    QCoro::waitFor(f.watcher.refreshStatus());
}

VK_GALLERY_PAGE("sheet-kelveit-1-first", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 0, false);
    c.settings->setApiKey(QStringLiteral("gallery-key"));
    return sheet(c, std::nullopt);
});

VK_GALLERY_PAGE("sheet-kelveit-2-hints", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* s = sheet(c, QStringLiteral("fix"));
    s->composer()->dismissWarning();
    s->composer()->toggleShowAllFiles();
    s->composer()->skipFile(QStringLiteral("notes.md"));
    s->composer()->leaveOutFlagged(QStringLiteral("keys/server.pem"));
    return s;
});

// A sheet that has saved `note` as the snapshot after `total` others and now counts down.
KelveItSheet* kelved(const GalleryContext& c, qint64 total, const QString& note)
{
    resetSettings(c, total, true);
    freshChange();
    auto* s = sheet(c, note);
    s->setCountdownTick(std::chrono::hours(1));
    s->composer()->skipFile(QStringLiteral("keys/server.pem"));
    s->composer()->kelve();
    waitUntil([s] { return s->isComplete(); });
    return s;
}

VK_GALLERY_PAGE("sheet-kelveit-3-done", [](const GalleryContext& c) -> QWidget* {
    return kelved(c, 7, QStringLiteral("Added the contact form to the home page"));
});

// Automatic publishing on, the server changed since the last publish: the view says once that it waits.
VK_GALLERY_PAGE("sheet-kelveit-3-done-publish-waits", [](const GalleryContext& c) -> QWidget* {
    auto* s = kelved(c, 7, QStringLiteral("Added the contact form to the home page"));
    s->completion()->showPublishNote(PublishAfterSnapshot::waitingSentence());
    return s;
});

VK_GALLERY_PAGE("sheet-kelveit-4-edit", [](const GalleryContext& c) -> QWidget* {
    auto* s = kelved(c, 7, QStringLiteral("Reworded the contact page"));
    s->completion()->startEditingMessage();
    s->completion()->setEditedMessage(QStringLiteral("Reworded the contact page and fixed the form labels"));
    return s;
});

// The fourth snapshot: the feedback card.
VK_GALLERY_PAGE("sheet-kelveit-5-feedback", [](const GalleryContext& c) -> QWidget* {
    c.settings->setHasSeenFeedbackPrompt(false);
    return kelved(c, 3, QStringLiteral("Added the contact form to the home page"));
});

// The plural warning at every naming level: it grows to its text, and the long path is cut beside "Don’t include".
VK_GALLERY_PAGE_PER_LEVEL("sheet-kelveit-6-private-keys", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    return sheet(c, QStringLiteral("Added the payment settings"), keysFixture());
});

// An AI provider that takes the request and has not answered yet.
QString silentProvider()
{
    static auto* server = new QTcpServer(qApp);
    if (!server->isListening()) {
        server->listen(QHostAddress::LocalHost);
        QObject::connect(server, &QTcpServer::newConnection, server, [] {
            while (QTcpSocket* socket = server->nextPendingConnection())
                socket->setParent(server); // kept open, never answered
        });
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
}

// An AI provider that turns the key down.
QString refusingProvider()
{
    static auto* server = new FakeHttpServer(qApp);
    server->on("POST", "/v1/messages",
               FakeHttpServer::json(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"));
    return server->baseUrl();
}

KelveItSheet* describing(const GalleryContext& c, const QString& provider)
{
    resetSettings(c, 7, true);
    c.settings->setAiProvider(AIProvider::claude);
    c.settings->setApiKey(QStringLiteral("gallery-key"));
    Endpoints::set(QStringLiteral("anthropicApiBase"), provider);
    auto* s = sheet(c, QString(), *new Fixture(siteChanges));
    s->composer()->generateDescription();
    return s;
}

VK_GALLERY_PAGE("sheet-kelveit-ai-progress", [](const GalleryContext& c) -> QWidget* {
    return describing(c, silentProvider());
});

VK_GALLERY_PAGE("sheet-kelveit-ai-error", [](const GalleryContext& c) -> QWidget* {
    auto* s = describing(c, refusingProvider());
    waitUntil([s] { return s->composer()->aiError().has_value(); });
    return s;
});

// A snapshot under way (a pre-commit hook keeps it busy for a while), and one the hook refused.
VK_GALLERY_PAGE("sheet-kelveit-kelving", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* s = sheet(c, QStringLiteral("Added the contact form"), *new Fixture(siteChanges, "sleep 8\n"));
    s->composer()->skipFile(QStringLiteral("keys/server.pem"));
    s->composer()->kelve();
    return s;
});

// The same on an idea: the spinner on the idea-coloured button.
VK_GALLERY_PAGE("sheet-kelveit-kelving-idea", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* f = new Fixture(siteChanges, "sleep 8\n");
    f->git({"switch", "-q", "-c", "idea/contact-form"});
    Gallery::waitFor(&f->watcher);
    auto* s = sheet(c, QStringLiteral("Added the contact form"), *f);
    s->composer()->skipFile(QStringLiteral("keys/server.pem"));
    s->composer()->kelve();
    return s;
});

VK_GALLERY_PAGE("sheet-kelveit-failed", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* s = sheet(c, QStringLiteral("Added the contact form"),
                    *new Fixture(siteChanges, "echo 'index.html: unclosed <form> tag' >&2\nexit 1\n"));
    s->composer()->skipFile(QStringLiteral("keys/server.pem"));
    s->composer()->kelve();
    waitUntil([s] { return !s->composer()->isLoading(); });
    return s;
});

// A synced project whose cloud copy on the test environment's HTTPS git server has a snapshot this copy lacks.
// Without the server (scripts/run-gallery.sh starts it) the page shows the sheet without the banner.
struct CloudCopy {
    QString url;
    Fixture* project = nullptr;
};

const CloudCopy& cloudCopy()
{
    static const CloudCopy copy = [] {
        const QString name = TestEnv::uniqueName(QStringLiteral("gallery/site"));
        const QString server = TestEnv::httpsRepoFolder(name);
        Gallery::git(QDir::tempPath(), {"init", "-q", "--bare", "-b", "main", "--", server});
        auto* project = new Fixture(siteChanges); // kept to the end of the run
        project->git({"push", "-q", "--", server, "main"});
        // One more snapshot, made elsewhere.
        QTemporaryDir elsewhere;
        Gallery::git(elsewhere.path(), {"clone", "-q", "--", server, "."});
        Gallery::writeFile(elsewhere.path(), "hours.html", "<p>Open daily</p>\n");
        Gallery::git(elsewhere.path(), {"add", "-A"});
        Gallery::git(elsewhere.path(), {"commit", "-q", "-m", "Added the opening hours"});
        Gallery::git(elsewhere.path(), {"push", "-q", "origin", "main"});
        return CloudCopy{TestEnv::httpsRepoUrl(name), project};
    }();
    return copy;
}

VK_GALLERY_PAGE("sheet-kelveit-remote-behind", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    if (qEnvironmentVariableIsEmpty("VK_GIT_HTTPS_PORT")) {
        std::fprintf(stderr, "warning: no HTTPS git server: sheet-kelveit-remote-behind shows no banner\n");
        return sheet(c, QStringLiteral("Added the contact form"));
    }
    const CloudCopy& copy = cloudCopy();
    c.settings->setGithubToken(TestEnv::gitToken());
    Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
    auto* s = sheet(c, QStringLiteral("Added the contact form"), *copy.project, copy.url);
    auto* banner = s->findChild<QWidget*>(QStringLiteral("remoteBehindBanner"));
    waitUntil([banner] { return banner->isVisibleTo(banner->window()); });
    c.settings->setGithubToken(QString());
    Endpoints::set(QStringLiteral("githubWebHost"), QString());
    return s;
});

// The two nudges there are: to both sets of terms from the friendly level, to git's terms from both (at the git
// level there is nothing left to offer).
VK_GALLERY_PAGE("sheet-graduation-nudge-first", [](const GalleryContext& c) -> QWidget* {
    c.settings->setTotalKelveCount(25);
    return new TerminologyGraduationSheet(c.settings, nullptr);
});
VK_GALLERY_PAGE("sheet-graduation-nudge-second", [](const GalleryContext& c) -> QWidget* {
    c.settings->setNamingStyle(NamingStyle::both);
    c.settings->setTotalKelveCount(50);
    return new TerminologyGraduationSheet(c.settings, nullptr);
});

} // namespace
