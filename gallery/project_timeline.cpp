// The project screen's timeline: a history with ideas on their lanes, tags, auto-saves and a tossed idea, with
// one row under the pointer; the search open with a marked match; and the empty, no-match and loading states.
#include "Gallery.h"

#include "design/AppContext.h"
#include "screens/project/TimelineBars.h"
#include "screens/project/TimelineView.h"

#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Draws the timeline from commits made up in memory instead of a repository. The entry helper
// makes one commit, sampleHistory arranges ten of them with branches, tags and a tossed idea for a
// given current branch, and timeline hands that to a view of fixed size through showInputs. The
// pages then add what the inputs don't carry, such as the hovered row, the keyboard position, the
// search text or the filter. Hover and keys wait for a zero-length timer, so they run only when
// the event loop turns after the builder.
CommitEntry entry(const QString& id, const QString& message, QList<QString> parents, int hoursAgo, int files,
                  std::optional<QString> body = std::nullopt)
{
    CommitEntry e;
    e.id = id;
    // Padding makes a longer hash that begins with the short id. Parents, branch tips and tags in
    // sampleHistory refer to the short id.
    e.fullHash = id + QStringLiteral("0000000000000000000000000000000000");
    e.message = message;
    e.parentHashes = std::move(parents);
    // Counted back from now, so rows keep their age whenever the page is drawn. For the oldest, 24
    // * 41 is 984 hours, or 3,542,400 seconds, which fits an int easily.
    e.date = QDateTime::currentDateTime().addSecs(-hoursAgo * 3600);
    e.filesChanged = files;
    e.body = std::move(body);
    return e;
}

TimelineInputs sampleHistory(const QString& currentBranch)
{
    TimelineInputs in;
    // Newest first. a1b2c07 has two parents: a1b2c06 on main, and a1b2c05, which leads through
    // a1b2c04 back to a1b2c03. That is the merged idea's lane, opening at a1b2c03 and closing at
    // a1b2c07. The dark mode idea starts from a1b2c08 and is still open.
    in.commitLog = {
        entry("a1b2c10", "Darker menu background", {"a1b2c09"}, 0, 2),
        entry("a1b2c09", "Started exploring: Dark Mode", {"a1b2c08"}, 1, 1,
              QStringLiteral("Try a dark look for the whole shop, starting with the menu and the footer.")),
        entry("a1b2c08", "Contact form with a map", {"a1b2c07"}, 3, 3),
        entry("a1b2c07", "Keep idea: New Home Page", {"a1b2c06", "a1b2c05"}, 26, 4),
        entry("a1b2c06", "Opening hours for the holidays", {"a1b2c03"}, 28, 1),
        entry("a1b2c05", "Bigger photos on the home page", {"a1b2c04"}, 30, 6),
        entry("a1b2c04", "Started exploring: New Home Page", {"a1b2c03"}, 31, 0),
        entry("a1b2c03", "Auto-saved before switching", {"a1b2c02"}, 80, 2),
        entry("a1b2c02", "Price list for spring", {"a1b2c01"}, 24 * 40, 12),
        entry("a1b2c01", "First snapshot", {}, 24 * 41, 1),
    };
    // The tip of main is the third entry, so the two above it belong to the idea alone. The merged
    // home page idea has no branch left and hangs on the second parent of a1b2c07.
    in.branches = {{QStringLiteral("main"), QStringLiteral("a1b2c08")},
                   {QStringLiteral("idea/dark-mode"), QStringLiteral("a1b2c10")}};
    // a1b2c02 is a commit in the log above, while f00d001 is not.
    in.tossedIdeas = {{QStringLiteral("Red Buttons"), QStringLiteral("idea/red-buttons"), QStringLiteral("a1b2c02"),
                       QStringLiteral("f00d001"), QDateTime::currentDateTimeUtc()}};
    in.tags = {{QStringLiteral("v1.0"), QStringLiteral("v1.0"), QStringLiteral("a1b2c06"), {}, {}},
               {QStringLiteral("spring"), QStringLiteral("spring"), QStringLiteral("a1b2c02"), {}, {}}};
    in.currentBranch = currentBranch;
    return in;
}

AppContext& contextFor(const GalleryContext& c)
{
    // One context for all the timeline pages, static so the reference handed to the views stays
    // valid. Each call replaces its settings pointer, also for views made earlier; the other
    // members keep their defaults.
    static AppContext context;
    context.settings = c.settings;
    return context;
}

Project sampleProject()
{
    Project project;
    project.name = QStringLiteral("Corner Shop");
    project.path = QStringLiteral("/home/sam/Corner Shop");
    // As old as the first snapshot in sampleHistory, which lies 24 * 41 hours back.
    project.createdAt = QDateTime::currentDateTime().addDays(-41);
    return project;
}

TimelineView* timeline(const GalleryContext& c, const TimelineInputs& inputs, int width, int height)
{
    auto* view = new TimelineView(contextFor(c), sampleProject());
    view->setFixedSize(width, height);
    view->showInputs(inputs);
    return view;
}

// Puts the pointer on the row of `message` once the list has its size.
void hoverLater(TimelineView* view, const QString& message)
{
    // The view is the timer's context object, so the call is dropped if the view is gone by then.
    QTimer::singleShot(0, view, [view, message] {
        // Compares the whole message and doesn't stop at a hit: with duplicates the last row wins,
        // and without a match no row is hovered.
        for (qsizetype i = 0; i < view->model()->items().size(); ++i)
            if (view->model()->item(int(i)).commit().message == message)
                view->setHoveredRow(int(i));
    });
}

VK_GALLERY_PAGE_PER_LEVEL("project_timeline", [](const GalleryContext& c) -> QWidget* {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    // On the idea: its start row under the pointer offers keep and toss.
    TimelineView* onIdea = timeline(c, sampleHistory(QStringLiteral("idea/dark-mode")), 640, 1020);
    hoverLater(onIdea, QStringLiteral("Started exploring: Dark Mode"));
    row->addWidget(onIdea);
    // On main, with more to load: the newest save of main under the pointer offers undo.
    TimelineInputs more = sampleHistory(QStringLiteral("main"));
    more.hasMoreCommits = true;
    TimelineView* onMain = timeline(c, more, 640, 1020);
    hoverLater(onMain, QStringLiteral("Contact form with a map"));
    row->addWidget(onMain);
    return box;
});

// The keyboard on the timeline: the current row shows its buttons and a focus ring.
VK_GALLERY_PAGE("project_timeline_keyboard", [](const GalleryContext& c) -> QWidget* {
    TimelineView* view = timeline(c, sampleHistory(QStringLiteral("main")), 640, 560);
    // Deferred so that the view sits in its final window: focus only takes effect in an active
    // window, and window() would return the view itself while it has no parent.
    QTimer::singleShot(0, view, [view] {
        view->window()->activateWindow();
        view->list()->setFocus(Qt::TabFocusReason);
        for (int key : {Qt::Key_Down, Qt::Key_Down}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // sendEvent delivers at once and doesn't take ownership, so an event on the stack is
            // fine here; postEvent would need one from the heap.
            QCoreApplication::sendEvent(view->list(), &press);
        }
    });
    return view;
});

VK_GALLERY_PAGE("project_timeline_search", [](const GalleryContext& c) -> QWidget* {
    TimelineView* view = timeline(c, sampleHistory(QStringLiteral("main")), 640, 560);
    view->setSearchOpen(true);
    view->setActiveFilter(CommitTypeFilter::all);
    // Three sample messages contain the word, one in lower case and two as "Home".
    view->setSearchText(QStringLiteral("home"));
    return view;
});

VK_GALLERY_PAGE_PER_LEVEL("project_timeline_states", [](const GalleryContext& c) -> QWidget* {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addWidget(timeline(c, {}, 420, 420)); // no snapshots yet
    TimelineView* noMatch = timeline(c, sampleHistory(QStringLiteral("main")), 420, 420);
    noMatch->setSearchOpen(true);
    noMatch->setActiveFilter(CommitTypeFilter::versions);
    // Occurs in no message, description, tag or branch of the sample, so nothing is left to list
    // whatever the filter lets through.
    noMatch->setSearchText(QStringLiteral("zebra"));
    row->addWidget(noMatch);
    // Built without the timeline helper, which calls showInputs with the inputs alone and can't
    // pass the two flags.
    auto* loading = new TimelineView(contextFor(c), sampleProject());
    loading->setFixedSize(420, 420);
    loading->showInputs({}, true, false);
    row->addWidget(loading);
    TimelineView* refreshing = new TimelineView(contextFor(c), sampleProject());
    refreshing->setFixedSize(420, 420);
    // The loading view had empty inputs and the first flag; this one has a full history and the
    // second, so rows are there while the refresh runs.
    refreshing->showInputs(sampleHistory(QStringLiteral("main")), false, true);
    row->addWidget(refreshing);
    return box;
});

} // namespace
