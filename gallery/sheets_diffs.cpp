// The sheets that show a diff (what changed, peek, comparing an idea) and the explain sheet, in their states.
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/DiffBody.h"
#include "git/GitDiff.h"
#include "projects/AppSettings.h"
#include "sheets/branches/BranchCompareSheet.h"
#include "sheets/snapshot/ExplainSheet.h"
#include "sheets/snapshot/PeekSheet.h"
#include "sheets/snapshot/WhatChangedSheet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QListView>
#include <QScrollBar>

namespace {

const QString sampleDiff = QStringLiteral(
    "diff --git a/index.html b/index.html\n"
    "--- a/index.html\n"
    "+++ b/index.html\n"
    "@@ -4,9 +4,10 @@\n"
    "   <head>\n"
    "     <meta charset=\"utf-8\">\n"
    "-    <title>My bakery</title>\n"
    "+    <title>Rosa's Bakery — fresh every morning</title>\n"
    "+    <link rel=\"stylesheet\" href=\"style.css\">\n"
    "   </head>\n"
    "   <body>\n"
    "-    <h1>Welcome</h1>\n"
    "+    <h1>Welcome to Rosa's Bakery</h1>\n"
    "     <p>Open Tuesday to Sunday, from seven in the morning until the bread runs out, which on Saturdays is "
    "usually around noon.</p>\n"
    "   </body>\n"
    "\\ No newline at end of file\n"
    "diff --git a/style.css b/style.css\n"
    "new file\n"
    "--- /dev/null\n"
    "+++ b/style.css\n"
    "@@ -0,0 +1,4 @@\n"
    "+body {\n"
    "+  font-family: Georgia, serif;\n"
    "+  background: #fffaf2;\n"
    "+}");

QList<DiffLine> sampleLines(int repeat = 1)
{
    QString text;
    for (int i = 0; i < repeat; ++i)
        text += sampleDiff + u'\n';
    return GitService::parseDiff(text);
}

CommitEntry sampleEntry(const QString& message, QList<QString> parents = {QStringLiteral("a1b2c3d")})
{
    CommitEntry entry;
    entry.id = QStringLiteral("9f8e7d6");
    entry.fullHash = QStringLiteral("9f8e7d6c5b4a39281706f5e4d3c2b1a098765432");
    entry.message = message;
    entry.date = QDateTime::currentDateTime().addSecs(-3 * 3600);
    entry.filesChanged = 2;
    entry.parentHashes = std::move(parents);
    entry.authorName = QStringLiteral("Rosa");
    return entry;
}

// A sheet drawn as a page of the gallery rather than as a window of its own.
template <typename Sheet>
Sheet* asPage(Sheet* sheet)
{
    sheet->setWindowFlags(Qt::Widget);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    return sheet;
}

AppContext contextFor(const GalleryContext& c)
{
    AppContext context;
    context.settings = c.settings;
    return context;
}

const QString noFolder = QStringLiteral("/nonexistent-gallery-folder");

VK_GALLERY_PAGE_PER_LEVEL("sheet-what-changed", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QString());
    auto* sheet = asPage(new WhatChangedSheet(contextFor(c), noFolder));
    sheet->showLines(sampleLines());
    return sheet;
});

VK_GALLERY_PAGE("sheet-what-changed-summary", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QStringLiteral("gallery-key"));
    auto* sheet = asPage(new WhatChangedSheet(contextFor(c), noFolder));
    c.settings->setCommitDescriptionMode(CommitDescriptionMode::manual);
    sheet->showLines(sampleLines());
    sheet->showSummary(QStringLiteral(
        "You gave the home page a proper name and a warmer welcome, and added a new style file that sets a classic "
        "font and a soft cream background."));
    return sheet;
});

VK_GALLERY_PAGE("sheet-what-changed-offered", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QStringLiteral("gallery-key"));
    c.settings->setCommitDescriptionMode(CommitDescriptionMode::manual);
    auto* sheet = asPage(new WhatChangedSheet(contextFor(c), noFolder));
    sheet->showLines(sampleLines());
    c.settings->setCommitDescriptionMode(CommitDescriptionMode::automatic);
    return sheet;
});

VK_GALLERY_PAGE("sheet-what-changed-empty", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QString());
    auto* sheet = asPage(new WhatChangedSheet(contextFor(c), noFolder));
    sheet->showLines({});
    return sheet;
});

VK_GALLERY_PAGE("sheet-what-changed-error", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new WhatChangedSheet(contextFor(c), noFolder));
    sheet->body()->showError(
        QStringLiteral("Couldn’t load the changes. This is taking a while — your project has a lot of changes."));
    return sheet;
});

VK_GALLERY_PAGE_PER_LEVEL("sheet-peek", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new PeekSheet(contextFor(c), sampleEntry(QStringLiteral("New name and colours for the home page")), noFolder));
    sheet->body()->showLines(sampleLines());
    return sheet;
});

VK_GALLERY_PAGE("sheet-peek-cap", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new PeekSheet(contextFor(c), sampleEntry(QStringLiteral("Imported the whole recipe archive")), noFolder));
    QList<DiffLine> lines = sampleLines(240);
    sheet->body()->showLines(lines);
    // The end of the list, with its note row, once the list knows its height.
    QScrollBar* bar = sheet->body()->diff()->list()->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int max) { bar->setValue(max); });
    return sheet;
});

VK_GALLERY_PAGE("sheet-peek-empty", [](const GalleryContext& c) -> QWidget* {
    CommitEntry entry = sampleEntry(QStringLiteral("Checkpoint before the big move"));
    entry.filesChanged = 0;
    auto* sheet = asPage(new PeekSheet(contextFor(c), entry, noFolder));
    sheet->body()->showLines({});
    return sheet;
});

VK_GALLERY_PAGE("sheet-explain", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new ExplainSheet(contextFor(c), sampleEntry(QStringLiteral("New name and colours")), noFolder));
    sheet->showExplanation(QStringLiteral(
        "Rosa renamed the home page to \"Rosa's Bakery — fresh every morning\" and made the greeting friendlier. "
        "She also added a small style file that gives the whole site a classic font and a warm cream background, "
        "so it now feels more like the shop itself."));
    return sheet;
});

VK_GALLERY_PAGE("sheet-explain-failed", [](const GalleryContext& c) -> QWidget* {
    CommitEntry entry = sampleEntry(QStringLiteral("New name and colours"));
    entry.authorName.clear();
    auto* sheet = asPage(new ExplainSheet(contextFor(c), entry, noFolder));
    sheet->showFailure(QStringLiteral("Couldn't explain this change right now. Try again later."));
    return sheet;
});

VK_GALLERY_PAGE("sheet-compare-active", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new BranchCompareSheet(contextFor(c), sampleEntry(QStringLiteral("Started exploring: Dark mode")), noFolder));
    sheet->body()->showLines(sampleLines());
    return sheet;
});

VK_GALLERY_PAGE("sheet-compare-kept", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new BranchCompareSheet(
        contextFor(c),
        sampleEntry(QStringLiteral("Keep idea: dark-mode"), {QStringLiteral("a1b2c3d"), QStringLiteral("b2c3d4e")}),
        noFolder));
    // What keeping the idea brought onto the main line.
    sheet->body()->showLines(GitService::parseDiff(QStringLiteral(
        "diff --git a/style.css b/style.css\n"
        "--- a/style.css\n"
        "+++ b/style.css\n"
        "@@ -1,4 +1,12 @@\n"
        " body {\n"
        "   font-family: Georgia, serif;\n"
        "-  background: #fffaf2;\n"
        "+  background: var(--page);\n"
        "+  color: var(--ink);\n"
        " }\n"
        "+:root { --page: #fffaf2; --ink: #2b2118; }\n"
        "+@media (prefers-color-scheme: dark) {\n"
        "+  :root { --page: #1f1a16; --ink: #f3e9dc; }\n"
        "+}\n"
        "diff --git a/index.html b/index.html\n"
        "--- a/index.html\n"
        "+++ b/index.html\n"
        "@@ -5,3 +5,4 @@\n"
        "     <meta charset=\"utf-8\">\n"
        "+    <meta name=\"color-scheme\" content=\"light dark\">\n"
        "     <title>Rosa's Bakery — fresh every morning</title>\n"
        "     <link rel=\"stylesheet\" href=\"style.css\">")));
    return sheet;
});

VK_GALLERY_PAGE("sheet-compare-error", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = asPage(new BranchCompareSheet(contextFor(c), sampleEntry(QStringLiteral("Tidied the menu"), {}), noFolder));
    sheet->body()->showError(QStringLiteral("Could not determine the starting point for comparison."));
    return sheet;
});

// A project whose git keeps the sheet waiting for its changes.
QString waitingFolder()
{
    auto* dir = new QTemporaryDir; // lives for the whole run
    const QString path = dir->path();
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
    Gallery::git(path, {QStringLiteral("add"), QStringLiteral("-A")});
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Rosa's Bakery</h1>\n");
    Gallery::makeWaiting(path);
    return path;
}

// A sheet that has read its folder once it is shown (here, off the page), whatever came of it.
template <typename Sheet>
Sheet* loaded(Sheet* sheet)
{
    sheet->show();
    QElapsedTimer timer;
    timer.start();
    while (sheet->body()->state() == DiffBody::State::loading && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return sheet;
}

VK_GALLERY_PAGE("sheet-what-changed-loading", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QString());
    return asPage(new WhatChangedSheet(contextFor(c), waitingFolder()));
});

VK_GALLERY_PAGE("sheet-peek-loading", [](const GalleryContext& c) -> QWidget* {
    return asPage(new PeekSheet(contextFor(c), sampleEntry(QStringLiteral("New name and colours for the home page")),
                                waitingFolder()));
});

// The folder is gone: git's failure, in the sheet's own words.
VK_GALLERY_PAGE("sheet-peek-error", [](const GalleryContext& c) -> QWidget* {
    return loaded(asPage(new PeekSheet(contextFor(c), sampleEntry(QStringLiteral("New name and colours for the home page")),
                                       noFolder)));
});

VK_GALLERY_PAGE("sheet-compare-loading", [](const GalleryContext& c) -> QWidget* {
    return asPage(new BranchCompareSheet(contextFor(c), sampleEntry(QStringLiteral("Started exploring: Dark mode")),
                                         waitingFolder()));
});

// Asked while the provider is still writing.
VK_GALLERY_PAGE("sheet-explain-loading", [](const GalleryContext& c) -> QWidget* {
    c.settings->setApiKey(QStringLiteral("gallery-key"));
    return asPage(new ExplainSheet(contextFor(c), sampleEntry(QStringLiteral("New name and colours")), waitingFolder()));
});

} // namespace
