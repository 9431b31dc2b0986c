// The kelve-it sheet: composing (first kelve, one private key found or two), with hints and errors, the AI at work
// and refused, the snapshot under way and refused; after the snapshot (the countdown, editing the description, the
// feedback card); the naming-level nudge.
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/GitHints.h"
#include "monitoring/FolderWatcher.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"
#include "support/FakeHttpServer.h"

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

// A project folder with a first snapshot and a few changes, one of them a private key (or two), watched; lives for
// the whole run. A pre-commit hook, when given, runs before each snapshot.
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
    explicit Fixture(bool twoKeys = false, const QByteArray& preCommitHook = {})
    {
        git({"init", "-q", "-b", "main"});
        write("index.html", "<h1>Home</h1>\n");
        write("style.css", "body {}\n");
        git({"add", "-A"});
        git({"commit", "-q", "-m", "Start"});
        write("index.html", "<h1>Home</h1>\n<form>contact</form>\n");
        write("contact.html", "<form></form>\n");
        write("about.html", "<p>About</p>\n");
        write("images/logo.svg", "<svg/>\n");
        write("notes.md", "todo\n");
        write("keys/server.pem", "-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----\n");
        if (twoKeys)
            write("keys/deploy.pem", "-----BEGIN PRIVATE KEY-----\ndef\n-----END PRIVATE KEY-----\n");
        if (!preCommitHook.isEmpty()) {
            const QString hook = dir.filePath(QStringLiteral(".git/hooks/pre-commit"));
            write(QStringLiteral(".git/hooks/pre-commit"), "#!/bin/sh\n" + preCommitHook);
            QFile::setPermissions(hook, QFile::permissions(hook) | QFileDevice::ExeOwner);
        }
        Gallery::watch(&watcher, dir.path());
    }
};

Fixture& fixture()
{
    static Fixture* f = new Fixture; // kept to the end of the run
    return *f;
}

void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

KelveItSheet* sheet(const GalleryContext& c, std::optional<QString> prefill, Fixture& f = fixture())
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
    auto* s = new KelveItSheet(context, project, std::move(prefill));
    s->show();
    waitUntil([s] { return s->isOpeningDone(); });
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
    s->dismissWarning();
    s->toggleShowAllFiles();
    s->skipFile(QStringLiteral("notes.md"));
    s->leaveOutFlagged(QStringLiteral("keys/server.pem"));
    return s;
});

// A sheet that has saved `note` as the snapshot after `total` others and now counts down.
KelveItSheet* kelved(const GalleryContext& c, qint64 total, const QString& note)
{
    resetSettings(c, total, true);
    freshChange();
    auto* s = sheet(c, note);
    s->setCountdownTick(std::chrono::hours(1));
    s->skipFile(QStringLiteral("keys/server.pem"));
    s->kelve();
    waitUntil([s] { return s->isComplete(); });
    return s;
}

VK_GALLERY_PAGE("sheet-kelveit-3-done", [](const GalleryContext& c) -> QWidget* {
    return kelved(c, 7, QStringLiteral("Added the contact form to the home page"));
});

VK_GALLERY_PAGE("sheet-kelveit-4-edit", [](const GalleryContext& c) -> QWidget* {
    auto* s = kelved(c, 7, QStringLiteral("Reworded the contact page"));
    s->startEditingMessage();
    s->setEditedMessage(QStringLiteral("Reworded the contact page and fixed the form labels"));
    return s;
});

// The fourth snapshot: the feedback card.
VK_GALLERY_PAGE("sheet-kelveit-5-feedback", [](const GalleryContext& c) -> QWidget* {
    c.settings->setHasSeenFeedbackPrompt(false);
    return kelved(c, 3, QStringLiteral("Added the contact form to the home page"));
});

// Two private keys among the changes: the warning speaks of both.
VK_GALLERY_PAGE("sheet-kelveit-keys", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    return sheet(c, QStringLiteral("Deploy set-up"), *new Fixture(true));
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
    auto* s = sheet(c, QString(), *new Fixture);
    s->generateDescription();
    return s;
}

VK_GALLERY_PAGE("sheet-kelveit-ai-progress", [](const GalleryContext& c) -> QWidget* {
    return describing(c, silentProvider());
});

VK_GALLERY_PAGE("sheet-kelveit-ai-error", [](const GalleryContext& c) -> QWidget* {
    auto* s = describing(c, refusingProvider());
    waitUntil([s] { return s->aiError().has_value(); });
    return s;
});

// A snapshot under way (a pre-commit hook keeps it busy for a while), and one the hook refused.
VK_GALLERY_PAGE("sheet-kelveit-kelving", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* s = sheet(c, QStringLiteral("Added the contact form"), *new Fixture(false, "sleep 8\n"));
    s->skipFile(QStringLiteral("keys/server.pem"));
    s->kelve();
    return s;
});

VK_GALLERY_PAGE("sheet-kelveit-failed", [](const GalleryContext& c) -> QWidget* {
    resetSettings(c, 7, true);
    auto* s = sheet(c, QStringLiteral("Added the contact form"),
                    *new Fixture(false, "echo 'index.html: unclosed <form> tag' >&2\nexit 1\n"));
    s->skipFile(QStringLiteral("keys/server.pem"));
    s->kelve();
    waitUntil([s] { return !s->isLoading(); });
    return s;
});

// The first nudge at the friendly level, the second at the others.
VK_GALLERY_PAGE_PER_LEVEL("sheet-graduation-nudge", [](const GalleryContext& c) -> QWidget* {
    c.settings->setTotalKelveCount(c.naming == NamingStyle::vimbo ? 25 : 50);
    return new TerminologyGraduationSheet(c.settings, nullptr);
});

} // namespace
