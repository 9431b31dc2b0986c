// Renders every registered page in light and dark (and per naming level where asked) into PNG files.
// Usage: vk_gallery OUTPUT_DIR [NAME_FILTER]
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "design/Motion.h"
#include "design/Typography.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"

#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace Gallery {
QList<GalleryPage>& pages()
{
    static QList<GalleryPage> all;
    return all;
}

bool add(GalleryPage page)
{
    pages().append(std::move(page));
    return true;
}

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

AppContext& watching(const GalleryContext& c, const QString& folder)
{
    auto* objects = new AppObjects(qApp);
    AppContext& context = objects->context();
    context.settings = c.settings;
    context.folderWatcher->setIntervals(std::chrono::hours(1), std::chrono::milliseconds(100));
    context.folderWatcher->startWatching(folder);
    while (context.folderWatcher->isLoading() || context.folderWatcher->isRefreshing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return context;
}

QLabel* label(const QString& text, const AdaptiveColor& color, const FontToken& font)
{
    auto* l = new QLabel(text);
    l->setFont(font.font());
    QPalette pal = l->palette();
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
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.in(this));
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString levelName(NamingStyle style) { return toString(style); }
}

int main(int argc, char** argv)
{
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
    AppSettings settings;

    QList<GalleryPage> pages = Gallery::pages();
    std::sort(pages.begin(), pages.end(), [](const GalleryPage& a, const GalleryPage& b) { return a.name < b.name; });
    int written = 0;
    for (const GalleryPage& page : pages) {
        if (!filter.isEmpty() && !page.name.contains(filter))
            continue;
        const QList<NamingStyle> levels =
            page.perNamingLevel ? allCases<NamingStyle>() : QList<NamingStyle>{NamingStyle::vimbo};
        for (NamingStyle level : levels) {
            for (Look look : {Look::light, Look::dark}) {
                applyApplicationLook(look);
                settings.setNamingStyle(level);
                GalleryContext context{look, level, &settings};
                auto* frame = new Frame;
                QWidget* content = page.build(context);
                frame->layout()->addWidget(content);
                frame->show();
                settle();
                frame->adjustSize();
                settle();
                const QString file = QStringLiteral("%1/%2%3-%4.png")
                                         .arg(outDir, page.name,
                                              page.perNamingLevel ? QStringLiteral("-") + levelName(level) : QString(),
                                              look == Look::dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!frame->grab().save(file)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
                ++written;
                delete frame;
                settle();
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(outDir));
    return written > 0 ? 0 : 1;
}
