// Renders every registered page in light and dark (and per naming level where asked) into PNG files.
// Usage: vk_gallery OUTPUT_DIR [NAME_FILTER]
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "design/Glyphs.h"
#include "design/Motion.h"
#include "design/Typography.h"
#include "platform/Endpoints.h"
#include "platform/KeychainHelper.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Project.h"
#include "screens/project/ProjectView.h"
#include "design/AppObjects.h"
#include "design/MotionValue.h"

#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QDir>
#include <QFontDatabase>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <qcoro/qcorotask.h>

namespace Gallery {
// Built on first use, so pages registered by static initialisers in other files find the list
// ready whatever order those run in.
QList<GalleryPage>& pages()
{
    static QList<GalleryPage> all;
    return all;
}

// The name becomes part of the picture's file name, so two pages with the same name would write to
// the same files.
bool add(GalleryPage page)
{
    pages().append(std::move(page));
    return true;
}

// Waits for git to end, for at most 30 seconds. System and global configuration are switched off
// and the identity is fixed, so a person's own settings do not change the result and commits need
// no identity set up.
void git(const QString& folder, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Sam Rivers"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("sam@example.org"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Sam Rivers"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("sam@example.org"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")}
                                             + args);
    process.waitForFinished(30000);
}

void writeFile(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// Events keep running during the wait, so the watcher can go on. The 30 seconds limit only this
// loop; the refresh after it is waited for to its end.
void waitFor(FolderWatcher* watcher)
{
    QElapsedTimer timer;
    timer.start();
    while ((watcher->isLoading() || watcher->isRefreshing()) && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoro::waitFor(watcher->refreshStatus());
}

void watch(FolderWatcher* watcher, const QString& folder)
{
    watcher->setIntervals(std::chrono::hours(1), std::chrono::milliseconds(100));
    watcher->startWatching(folder);
    waitFor(watcher);
}

// The objects are made on the heap and handed to the application, so the returned reference stays
// good after this call. The gallery's settings go in before watching starts.
AppContext& watching(const GalleryContext& c, const QString& folder)
{
    auto* objects = new AppObjects(qApp);
    AppContext& context = objects->context();
    context.settings = c.settings;
    watch(context.folderWatcher, folder);
    return context;
}

AppContext settingsContext(const GalleryContext& c)
{
    AppContext context;
    context.settings = c.settings;
    return context;
}

Project bakeryWebsite(const QString& folder, const std::optional<QString>& remote)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Bakery website");
    project.path = folder;
    project.remoteURL = remote;
    project.isSynced = remote.has_value();
    return project;
}

namespace {
// A repository whose configuration is a pipe: git waits on it until the content is written.
struct WaitingRepository {
    QString config;
    QByteArray content;
    bool released = false;

    void release()
    {
        // Both the timer and the end of the run call this; the exchange lets only the first call
        // do the work.
        if (std::exchange(released, true))
            return;
        // A git already waiting gets the configuration through the pipe; later ones read the file again.
        const int fd = ::open(QFile::encodeName(config).constData(), O_WRONLY | O_NONBLOCK);
        // Opened without blocking, a pipe that nobody reads gives an error at once instead of
        // hanging here. With no git waiting, only the file below is needed.
        if (fd >= 0) {
            qsizetype written = 0;
            while (written < content.size()) {
                const auto n = ::write(fd, content.constData() + written, size_t(content.size() - written));
                if (n <= 0)
                    break;
                written += n;
            }
            ::close(fd);
        }
        // The pipe has to go before the file is written, since opening the path would otherwise
        // open the pipe again. A git that already has it open keeps its end.
        QFile::remove(config);
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
};

QList<WaitingRepository*>& waitingRepositories()
{
    // The list is first used after releaseAtExit is constructed, so a plain static list would be
    // destroyed before that destructor walks it. Allocated and never deleted, it stays valid.
    static auto* all = new QList<WaitingRepository*>; // still there when the run ends
    return *all;
}

// Its destructor runs after main has returned. That covers runs shorter than the 15-second timer,
// which needs a running event loop.
struct ReleaseAtExit {
    ~ReleaseAtExit()
    {
        for (WaitingRepository* repository : waitingRepositories())
            repository->release();
    }
} releaseAtExit;
}

// Call this once the repository is fully set up: from here on a git that reads the configuration
// blocks until the release, one started through git() included. The content is read first because
// the pipe takes the file's place.
void makeWaiting(const QString& folder)
{
    auto* repository = new WaitingRepository;
    repository->config = QDir(folder).filePath(QStringLiteral(".git/config"));
    QFile file(repository->config);
    if (file.open(QIODevice::ReadOnly))
        repository->content = file.readAll();
    file.close();
    QFile::remove(repository->config);
    // Where no pipe can be made, the release puts the plain configuration back, so the repository
    // just answers without waiting.
    if (::mkfifo(QFile::encodeName(repository->config).constData(), 0600) != 0) {
        repository->release();
        return;
    }
    waitingRepositories().append(repository);
    // Long after the picture: the git started for it finishes and leaves nothing running.
    QTimer::singleShot(15000, qApp, [repository] { repository->release(); });
}

QTcpServer* silentListener()
{
    static auto* server = new QTcpServer(qApp);
    return server;
}

void closeSilentConnections()
{
    for (QTcpSocket* socket : silentListener()->findChildren<QTcpSocket*>())
        socket->abort();
}

QString silentServer()
{
    QTcpServer* server = silentListener();
    // Only the first call listens and connects; later ones return the same address. No port is
    // given, so the system picks a free one and the number is known only afterwards.
    if (!server->isListening()) {
        server->listen(QHostAddress::LocalHost);
        QObject::connect(server, &QTcpServer::newConnection, server, [server] {
            while (QTcpSocket* socket = server->nextPendingConnection())
                socket->setParent(server); // kept open, never answered
        });
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
}

void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void showMenu(QWidget* page, QMenu* menu, QWidget* anchor)
{
    // As a plain child the menu is drawn into the page and appears in its picture; as a popup it
    // would be a window of its own.
    menu->setParent(page, Qt::Widget);
    menu->hide();
    // Placed once the page is shown and laid out.
    QTimer::singleShot(0, menu, [page, menu, anchor] {
        // show() does not send this signal as popup() does, so it is sent by hand. Menus that fill
        // themselves on it then have their entries before the size is taken.
        Q_EMIT menu->aboutToShow();
        menu->adjustSize();
        menu->move(anchor->mapTo(page, QPoint(0, anchor->height() + 4)));
        menu->show();
        menu->raise();
    });
}

QLabel* label(const QString& text, const AdaptiveColor& color, const FontToken& font)
{
    auto* l = new QLabel(text);
    l->setFont(font.font());
    QPalette pal = l->palette();
    // The colour is fixed now and does not follow a later change of look. This works because main
    // applies the look before it builds a page.
    pal.setColor(QPalette::WindowText, color.in(l));
    l->setPalette(pal);
    return l;
}
}

namespace {
// The page on the window background with a margin around it.
class Frame : public QWidget {
public:
    Frame()
    {
        setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        // The frame keeps to the size its layout asks for, so it grows and shrinks with the page.
        // A 600 by 170 page makes a frame of 648 by 218.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.in(this));
    }
};

// Something on the page is still on its way: a watcher reading its folder, a screen before it has appeared, an
// animation with an end (fades, transitions; endless pulses and spinners do not count).
bool isMoving(const QWidget* page)
{
    QList<FolderWatcher*> watchers = page->findChildren<FolderWatcher*>();
    // Watchers made by watching() hang under the application and not under the page, so both trees
    // are searched. One left from an earlier page counts too.
    watchers += qApp->findChildren<FolderWatcher*>();
    for (const FolderWatcher* watcher : std::as_const(watchers))
        if (watcher->isWatching() && (watcher->isLoading() || watcher->isRefreshing()))
            return true;
    for (const ProjectView* view : page->findChildren<ProjectView*>())
        if (view->isVisible() && !view->hasAppeared())
            return true;
    for (const MotionValue* value : page->findChildren<MotionValue*>())
        if (value->isAnimating())
            return true;
    for (const QAbstractAnimation* animation : page->findChildren<QAbstractAnimation*>())
        if (animation->loopCount() >= 0 && animation->state() != QAbstractAnimation::Stopped)
            return true;
    return false;
}

void settle(const QWidget* page = nullptr)
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents can leave deleteLater() objects alone when no event loop is running, so
        // their deletion is sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!page)
        return;
    QElapsedTimer timer;
    timer.start();
    while (isMoving(page) && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (isMoving(page))
        std::fprintf(stderr, "warning: a page was still moving after 30 seconds\n");
    // What the last change started (a layout, a repaint) is done too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString levelName(NamingStyle style) { return toString(style); }

// The texts a widget shows, each with the font it is drawn in.
QList<QPair<QString, QFont>> shownTexts(const QWidget* widget)
{
    // The first matching kind of widget decides. One that is none of these, such as a widget that
    // paints its own text, gives an empty list.
    QList<QPair<QString, QFont>> texts;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        QString text = label->text();
        // Markup is turned into plain text so that tags are not taken for shown characters. For
        // the automatic format, the text itself decides whether it is markup.
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        texts.append({text, label->font()});
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        texts.append({button->text(), button->font()});
    } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        texts.append({field->text(), field->font()});
        texts.append({field->placeholderText(), field->font()});
    } else if (const auto* editor = qobject_cast<const QPlainTextEdit*>(widget)) {
        texts.append({editor->toPlainText(), editor->font()});
        texts.append({editor->placeholderText(), editor->font()});
    } else if (const auto* editor = qobject_cast<const QTextEdit*>(widget)) {
        texts.append({editor->toPlainText(), editor->font()});
    } else if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (const QAction* action : menu->actions())
            texts.append({action->text(), menu->font()});
    }
    return texts;
}

// Every character shown on the page has a font that draws it; each one missing is reported. Whether it did.
bool checkGlyphs(const QWidget* page, const QString& picture)
{
    bool complete = true;
    QList<const QWidget*> widgets{page};
    for (const QWidget* child : page->findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : std::as_const(widgets)) {
        // Judged relative to the page: a child under a hidden parent is skipped, the page itself
        // never.
        if (!widget->isVisibleTo(page) && widget != page)
            continue;
        for (const auto& [text, font] : shownTexts(widget)) {
            for (char32_t c : missingGlyphs(text, font)) {
                complete = false;
                std::fprintf(stderr, "%s: no font draws U+%04X in \"%s\" (%s)\n", qPrintable(picture), unsigned(c),
                             qPrintable(text), qPrintable(font.family()));
            }
        }
    }
    return complete;
}
}

// The offscreen platform the pictures are drawn on keeps no window-manager size hints and says so for every window
// with a layout; that notice alone is dropped, every other message goes on as before.
static QtMessageHandler previousHandler = nullptr;

static void dropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

int main(int argc, char** argv)
{
    // Installed before QApplication is made, so that start-up messages pass through it too. The
    // handler returned is the default one if none was set, so there is one to forward to.
    previousHandler = qInstallMessageHandler(dropSizeHintNotice);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vk_gallery OUTPUT_DIR [NAME_FILTER]\n");
        return 2;
    }
    const QString outDir = args.at(1);
    const QString filter = args.size() > 2 ? args.at(2) : QString();
    QDir().mkpath(outDir);
    if (!QFontDatabase::families().contains(QStringLiteral("Inter")))
        std::fprintf(stderr, "warning: the Inter font is not installed; pictures use a fallback font\n");

    // Pictures of the resting state: no animation runs.
    Motion::setReduceMotionOverride(true);
    // Pages point the services at local addresses that refuse or fake the answer.
    Endpoints::allowLoopbackHttp(true);
    AppSettings settings;

    // Sorted in a copy: the registry keeps its order, which depends on how the files' initialisers
    // ran, while the pictures follow the page names.
    QList<GalleryPage> pages = Gallery::pages();
    std::sort(pages.begin(), pages.end(), [](const GalleryPage& a, const GalleryPage& b) { return a.name < b.name; });
    int written = 0;
    bool glyphsComplete = true;
    for (const GalleryPage& page : pages) {
        if (!filter.isEmpty() && !page.name.contains(filter))
            continue;
        const QList<NamingStyle> levels =
            page.perNamingLevel ? allCases<NamingStyle>() : QList<NamingStyle>{NamingStyle::vimbo};
        for (NamingStyle level : levels) {
            for (Look look : {Look::light, Look::dark}) {
                // Look and naming level are set before the page is built, because colours fixed
                // while building, as in label(), come from the look in force.
                applyApplicationLook(look);
                settings.setNamingStyle(level);
                GalleryContext context{look, level, &settings};
                // Each picture keeps its secrets apart: none finds what an earlier page stored.
                KeychainHelper::setServiceName(
                    QStringLiteral("org.vimbokelve.gallery.%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
                auto* frame = new Frame;
                QWidget* content = page.build(context);
                frame->layout()->addWidget(content);
                frame->show();
                settle(frame);
                // The first settling may change what the page holds, so the frame is sized after
                // it. The new size can start layouts and repaints, hence the second.
                frame->adjustSize();
                settle(frame);
                const QString file = QStringLiteral("%1/%2%3-%4.png")
                                         .arg(outDir, page.name,
                                              page.perNamingLevel ? QStringLiteral("-") + levelName(level) : QString(),
                                              look == Look::dark ? QStringLiteral("dark") : QStringLiteral("light"));
                // The check stands first in the expression so that it runs for each picture; the
                // other way round, one failure would silence the later reports.
                glyphsComplete = checkGlyphs(frame, QFileInfo(file).fileName()) && glyphsComplete;
                if (!frame->grab().save(file)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
                ++written;
                // The page goes with its frame. The settling after it takes no page, since none is
                // left, and clears deferred deletions before the next picture.
                delete frame;
                settle();
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(outDir));
    if (!glyphsComplete)
        std::fprintf(stderr, "some characters have no font: install the fonts scripts/install-deps.sh names\n");
    // A filter that matches nothing also counts as failure, since no picture was written. Wrong
    // usage returns 2 instead.
    return written > 0 && glyphsComplete ? 0 : 1;
}
