/*
 * Builds the sidebar column and keeps it in step with the project store and the navigation state.
 * Changes in the store throw the project rows away and make them anew, while a change of
 * destination only switches the active look of the widgets that exist. Clicks run the other way:
 * they navigate or change the store, and the look follows from the signals. A single-shot timer,
 * armed again after each rebuild and tick, keeps relative times and missing-folder marks current.
 * The section, the fixed entries and the timer must exist before the first rebuildList, which uses
 * them all.
 */
#include "app/SidebarView.h"

#include "app/SidebarDialogs.h"
#include "app/SidebarEditionList.h"
#include "app/SidebarItem.h"
#include "app/SidebarRows.h"
#include "design/ChipButton.h"
#include "design/FocusRing.h"
#include "design/Divider.h"
#include "design/Alert.h"
#include "design/FolderPanels.h"
#include "design/Icons.h"
#include "design/KitMenu.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "git/GitSetup.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "services/FeedbackMail.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace {

// False for a path that leads to a plain file as well as for one that leads nowhere; a link to a
// folder counts as a folder. The disk is asked on each call, so rows show what was true at the
// last rebuild or tick.
bool folderExists(const QString& path)
{
    return QFileInfo(path).isDir();
}

// A widget that forwards right clicks as a request for its context menu.
class MenuHost : public QWidget {
public:
    // Gets the click in global coordinates. It stays empty on rows that hold a rename field, which
    // therefore have no menu of their own.
    std::function<void(const QPoint&)> onMenu;
    using QWidget::QWidget;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onMenu)
            onMenu(event->globalPos());
        // Accepted even without a handler, so that the click goes no further up to the parents.
        event->accept();
    }
};

// The "+" of the projects header, opening the add menu.
ChipButton* addMenuButton(QWidget* parent)
{
    auto* button = new ChipButton(QStringLiteral("plus"), 14, QString(), Typography::caption, parent);
    button->setObjectName(QStringLiteral("addMenuButton"));
    button->setAccessibleName(QStringLiteral("Add"));
    button->setFixedSize(20, 20);
    // Tab reaches the button, but a click does not pull the keyboard focus to it. rebuildList
    // looks for this policy when it chains the Tab order.
    button->setFocusPolicy(Qt::TabFocus);
    button->setShape(5, 0, 5);
    button->setPlacement(14, 0, QMargins(3, 3, 3, 3));
    button->setLook({.fill = Palette::rowHover, .symbol = Palette::textTertiary, .text = Palette::textTertiary});
    return button;
}

QLabel* textLabel(const QString& text, const FontToken& font, const AdaptiveColor& colour, QWidget* parent)
{
    return new TokenLabel(text, colour, font, parent);
}

} // namespace

// The clock has its default before any row is made, because projectRow hands it to new rows and
// scheduleTick reads it. setClock can replace it later.
SidebarView::SidebarView(const AppContext& context, int sidebarWidth, QWidget* parent)
    : QWidget(parent), m_context(context), m_width(sidebarWidth), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_dashboard = new SidebarItem(QStringLiteral("house.fill"), QStringLiteral("Dashboard"), this);
    connect(m_dashboard, &QAbstractButton::clicked, this, [this] { select(NavigationDestination::dashboard()); });
    auto* dashboardBox = new QVBoxLayout();
    dashboardBox->setContentsMargins(12, 13, 12, 4);
    dashboardBox->addWidget(m_dashboard);
    layout->addLayout(dashboardBox);

    layout->addWidget(buildProjectsSection(), 1);
    layout->addSpacing(8);
    layout->addWidget(new Divider(Palette::border, 16, this));

    auto* bottom = new QVBoxLayout();
    bottom->setContentsMargins(12, 8, 12, 8);
    bottom->setSpacing(1);
    // The order matters: navigationChanged marks Glossary at index 0 and Settings at index 1, so
    // an entry put in front of them would shift the highlight.
    const struct {
        const char* icon;
        const char* label;
        std::function<void()> action;
    } items[] = {
        {"book.fill", "Glossary", [this] { select(NavigationDestination::glossary()); }},
        {"gearshape.fill", "Settings", [this] { select(NavigationDestination::settings()); }},
        {"envelope.fill", "Send Feedback", [] { FeedbackMail::open(QStringLiteral("VimboKelve Beta Feedback")); }},
    };
    for (const auto& entry : items) {
        auto* item = new SidebarItem(QString::fromLatin1(entry.icon), QString::fromLatin1(entry.label), this);
        // The connection keeps its own copy of the action, so it outlives this local array.
        connect(item, &QAbstractButton::clicked, this, entry.action);
        bottom->addWidget(item);
        m_bottomItems.append(item);
    }
    layout->addLayout(bottom);

    connect(m_context.navigation, &NavigationState::currentDestinationChanged, this,
            &SidebarView::navigationChanged);
    connect(m_context.projectStore, &ProjectStore::projectsChanged, this, &SidebarView::rebuildList);
    connect(m_context.projectStore, &ProjectStore::groupsChanged, this, &SidebarView::rebuildList);
    // The dot turns red when two hours pass and "Kelved … ago" moves on, without waiting for any other change.
    m_tick = new QTimer(this);
    // Each wait is worked out afresh from the rows in scheduleTick, so a fixed repeat would not
    // do.
    m_tick->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &SidebarView::tick);

    // Also arms the timer for the first time. The call after it sets the fixed entries; project
    // rows already take their active look as they are made.
    rebuildList();
    navigationChanged();
}

void SidebarView::setSidebarWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(width);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::sidebarBackground.in(this));
}

// Sets m_scroll, m_list, m_listLayout and m_newGroupBox. The box for a new group lies beside the
// scroll area, not in the list, so rebuilding the rows leaves it alone.
QWidget* SidebarView::buildProjectsSection()
{
    auto* section = new QWidget(this);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(0);

    auto* headerBox = new QVBoxLayout();
    headerBox->setContentsMargins(20, 0, 20, 6);
    headerBox->addWidget(buildHeader());
    layout->addLayout(headerBox);

    m_scroll = new QScrollArea(section);
    m_scroll->setObjectName(QStringLiteral("projectScroll"));
    scrollStop(m_scroll, QStringLiteral("Projects"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent; the scroll area takes ownership in setWidget. Its layout is set
    // before that call, as QScrollArea requires.
    m_list = new QWidget();
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(1);
    // The list as a whole takes the drops, and its event filter passes them to handleDrag, which
    // works out the row under the pointer.
    m_list->setAcceptDrops(true);
    m_list->installEventFilter(this);
    m_scroll->setWidget(m_list);
    // The list lies on the sidebar's own background (the scroll area would fill it).
    m_list->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_newGroupBox = new QWidget(section);
    m_newGroupBox->setObjectName(QStringLiteral("newGroupEntry"));
    auto* entryBox = new QVBoxLayout(m_newGroupBox);
    entryBox->setContentsMargins(8, 4, 8, 0);
    m_newGroupBox->hide();
    layout->addWidget(m_newGroupBox);
    return section;
}

QWidget* SidebarView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = textLabel(QStringLiteral("PROJECTS"), Typography::sectionLabel, Palette::textTertiary, header);
    title->setObjectName(QStringLiteral("projectsHeader"));
    title->setFont(letterSpaced(Typography::sectionLabel.font(), 0.6));
    row->addWidget(title);
    row->addStretch(1);

    auto* add = addMenuButton(header);
    m_addButton = add;
    auto* menu = new KitMenu(add);
    menu->setObjectName(QStringLiteral("addMenu"));
    QAction* addProjectAction = menu->addAction(Icons::icon(QStringLiteral("folder.badge.plus")),
                                                QStringLiteral("Add Project"));
    connect(addProjectAction, &QAction::triggered, this, &SidebarView::addProject);
    menu->addSeparator();
    QAction* newGroup = menu->addAction(Icons::icon(QStringLiteral("square.stack.fill")), QStringLiteral("New Group"));
    newGroup->setObjectName(QStringLiteral("newGroup"));
    connect(newGroup, &QAction::triggered, this, &SidebarView::startNewGroup);
    // The menu opens at the button's lower left corner, (0, 20) in the button's coordinates at its
    // fixed height of 20. popup returns at once rather than waiting for a choice.
    connect(add, &QAbstractButton::clicked, menu, [add, menu] { menu->popup(add->mapToGlobal(QPoint(0, add->height()))); });
    row->addWidget(add);
    return header;
}

// Sorts a copy and leaves the store as it is. Groups with equal sortOrder keep the store's order:
// A, B, C with orders 2, 1, 1 come out as B, C, A.
QList<ProjectGroup> SidebarView::sortedGroups() const
{
    QList<ProjectGroup> groups = m_context.projectStore->groups();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ProjectGroup& a, const ProjectGroup& b) { return a.sortOrder < b.sortOrder; });
    return groups;
}

// Makes the whole list again instead of comparing old and new. Rename fields survive this because
// the id and the text typed so far are kept in members, from which projectRow and groupSection
// build the field again.
void SidebarView::rebuildList()
{
    // Old rows may be the sender of what caused this (a rename field's Return): they go once control returns.
    while (QLayoutItem* old = m_listLayout->takeAt(0)) {
        // takeAt hands over only the layout item; the widget stays a child of the list and would
        // still be seen until its deletion, hence the hide. The stretch at the end has no widget,
        // so only its item is deleted.
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    // Old rows still live until the event loop deletes them. Emptying the maps first keeps ticks,
    // navigation and drags from reaching them.
    m_items.clear();
    m_editionLists.clear();
    m_entries.clear();

    const ProjectStore& store = *m_context.projectStore;
    // Tested before the groups, so a store with two groups and no projects shows just the note and
    // no group headers.
    if (store.projects().isEmpty()) {
        auto* empty = new QWidget(m_list);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* box = new QVBoxLayout(empty);
        box->setContentsMargins(0, 24, 0, 24);
        box->setSpacing(6);
        auto* symbol = new SymbolView(QStringLiteral("folder.badge.plus"), 24, Palette::textTertiary, empty);
        symbol->setOpacity(0.5);
        box->addWidget(symbol, 0, Qt::AlignHCenter);
        box->addWidget(textLabel(QStringLiteral("No projects yet"), Typography::caption, Palette::textTertiary, empty),
                       0, Qt::AlignHCenter);
        m_listLayout->addWidget(empty);
        m_entries.append(QStringLiteral("empty"));
    } else if (!store.groups().isEmpty()) {
        // projectRow and groupSection add to m_entries as they run, so the order of these loops is
        // also the order that listEntries reports.
        for (const Project& project : store.pinnedProjects())
            m_listLayout->addWidget(projectRow(project, false));
        for (const ProjectGroup& group : sortedGroups())
            groupSection(group, m_listLayout);
        for (const Project& project : store.ungroupedProjects())
            m_listLayout->addWidget(projectRow(project, false));
    } else {
        QList<Project> flat = store.projects();
        std::stable_sort(flat.begin(), flat.end(),
                         [&store](const Project& a, const Project& b) { return store.isOrderedBefore(a, b); });
        for (const Project& project : flat)
            m_listLayout->addWidget(projectRow(project, false));
    }
    // Takes up the spare height so that the rows stay together at the top. It is the item without
    // a widget that the loop below skips.
    m_listLayout->addStretch(1);
    // Tab goes down the sidebar as it reads (new rows would come last, after the screen beside it): the add button,
    // the rows made now from the top, then the entries below them.
    QList<QWidget*> order{m_addButton};
    // Goes by the layout and not by the children of m_list, since rows waiting for deletion are
    // still among those children.
    for (int i = 0; i < m_listLayout->count(); ++i) {
        QWidget* row = m_listLayout->itemAt(i)->widget();
        if (!row)
            continue;
        order.append(row);
        order.append(row->findChildren<QWidget*>());
    }
    order.append(QList<QWidget*>(m_bottomItems.cbegin(), m_bottomItems.cend()));
    QWidget* before = nullptr;
    for (QWidget* part : std::as_const(order)) {
        // Tests one bit of the policy: a widget with StrongFocus contains it and joins the chain,
        // one with ClickFocus or NoFocus is left out.
        if (!(part->focusPolicy() & Qt::TabFocus))
            continue;
        // Links neighbours in pairs: for A, B, C the calls are (A, B) and then (B, C). The first
        // part has nothing before it.
        if (before)
            QWidget::setTabOrder(before, part);
        before = part;
    }
    // The new rows may have a text that changes sooner than the wait now running, so the timer is
    // set again.
    scheduleTick();
}

// Makes either a rename field or the full row with its editions and menu. A row being renamed is
// not entered in m_items or m_editionLists, so projectItem and editionList return null for it, and
// ticks, navigation and drag looks pass it by.
QWidget* SidebarView::projectRow(const Project& project, bool indented)
{
    const QUuid id = project.id;
    m_entries.append((indented ? QStringLiteral("  project:") : QStringLiteral("project:")) + project.name);
    auto* row = new MenuHost(m_list);
    row->setObjectName(QStringLiteral("projectRow"));
    // dropTargetAt reads this property to find the project under the pointer; it is set before the
    // rename branch, so a row being renamed is still a target.
    row->setProperty("projectId", id);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(indented ? 12 : 0, 0, 0, 0);
    layout->setSpacing(2);

    // An empty optional equals no id, so no row turns into a field unless a rename is going on.
    if (m_renamingProjectId == id) {
        auto* field = new InlineRenameField(QStringLiteral("folder.fill"), QStringLiteral("Project name"),
                                            m_renamingProjectName, row);
        connect(field, &InlineRenameField::textEdited, this, &SidebarView::setRenamingProjectName);
        connect(field, &InlineRenameField::committed, this, &SidebarView::commitProjectRename);
        connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelProjectRename);
        layout->addWidget(field);
        return row;
    }

    // Worked out here because a rebuild can come without a change of destination, and
    // navigationChanged would then not run for the new row.
    const bool active = m_context.navigation->currentDestination() == NavigationDestination::project(id);
    auto* item = new ProjectSidebarItem(project, active, !folderExists(project.path), m_context.settings,
                                        m_context.menuBarPoller, row);
    item->setClock(m_clock);
    // A rebuild can come in the middle of a drag; the new row of the dragged project has to look
    // dimmed again.
    item->setDimmed(m_draggedProjectId == id);
    // The filter sees the presses and moves on the row from which a drag is begun.
    item->installEventFilter(this);
    connect(item, &QAbstractButton::clicked, this, [this, id] { openProject(id); });
    layout->addWidget(item);
    auto* editions = new SidebarEditionList(m_context.folderWatcher, project.path, indented, row);
    editions->setActive(active);
    connect(editions, &SidebarEditionList::switchRequested, this, &SidebarView::switchEdition);
    layout->addWidget(editions);
    row->onMenu = [this, id](const QPoint& at) { showProjectMenu(id, at); };
    m_items.insert(id, item);
    m_editionLists.insert(id, editions);
    return row;
}

// The host holds only the header or the rename field. Member rows go into the given layout after
// it, as siblings, so a right click or a drop on a member belongs to that project and not to the
// group.
QWidget* SidebarView::groupSection(const ProjectGroup& group, QVBoxLayout* into)
{
    const QUuid id = group.id;
    m_entries.append(QStringLiteral("group:") + group.name);
    const QList<Project> members = m_context.projectStore->projectsInGroup(id);
    auto* host = new MenuHost(m_list);
    host->setObjectName(QStringLiteral("groupSection"));
    host->setProperty("groupId", id);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 6, 0, 0);
    // The field takes the place of the header, so the group has no count, drop mark or menu
    // meanwhile. Its members are still listed below when it is expanded.
    if (m_editingGroupId == id) {
        auto* field = new InlineRenameField(QStringLiteral("square.stack.fill"), QStringLiteral("Group name"),
                                            m_editingGroupName, host);
        connect(field, &InlineRenameField::textEdited, this, &SidebarView::setEditingGroupName);
        connect(field, &InlineRenameField::committed, this, &SidebarView::commitGroupRename);
        connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelGroupRename);
        layout->addWidget(field);
    } else {
        // Members are counted even when the group is collapsed and their rows are not made.
        auto* header = new GroupHeader(group, int(members.size()), host);
        header->setDropTarget(m_dropTargetGroupId == id);
        // Changes only the store; redrawing is left to the store's signals.
        connect(header, &QAbstractButton::clicked, this,
                [this, id] { m_context.projectStore->toggleGroupExpanded(id); });
        layout->addWidget(header);
        host->onMenu = [this, id](const QPoint& at) { showGroupMenu(id, at); };
    }
    into->addWidget(host);
    if (group.isExpanded) {
        for (const Project& project : members)
            into->addWidget(projectRow(project, true));
    }
    return host;
}

// Compares the whole label, including upper and lower case. Project rows are not searched, and a
// label that matches nothing gives null.
SidebarItem* SidebarView::item(const QString& label) const
{
    if (m_dashboard->label() == label)
        return m_dashboard;
    for (SidebarItem* item : m_bottomItems) {
        if (item->label() == label)
            return item;
    }
    return nullptr;
}

// Null for an unknown id and also while the project's row is a rename field.
ProjectSidebarItem* SidebarView::projectItem(const QUuid& id) const
{
    return m_items.value(id);
}

QStringList SidebarView::listEntries() const
{
    return m_entries;
}

// Sets the active state on and off in one pass, so the earlier choice needs no memory. With a
// project open, the dashboard, Glossary and Settings are all turned off and the row with that id
// is turned on.
void SidebarView::navigationChanged()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    m_dashboard->setActive(current.kind == NavigationDestination::Kind::dashboard);
    m_bottomItems.at(0)->setActive(current.kind == NavigationDestination::Kind::glossary);
    m_bottomItems.at(1)->setActive(current.kind == NavigationDestination::Kind::settings);
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setActive(current == NavigationDestination::project(it.key()));
    }
    for (auto it = m_editionLists.cbegin(); it != m_editionLists.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setActive(current == NavigationDestination::project(it.key()));
    }
}

// Looks at the disk again as well as the time, so a folder that was moved away or came back shows
// without a change in the store.
void SidebarView::tick()
{
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        if (item.isNull())
            continue;
        item->setBroken(!folderExists(item->project().path));
        item->refresh();
    }
    scheduleTick();
}

// Takes the shortest wait over all rows. With a longest pause of 60 s and rows whose texts change
// in 45 s and 12 s, the timer is set to 12.005 s. Projects without lastKelvedAt do not shorten it,
// and starting the timer replaces a wait already running.
void SidebarView::scheduleTick()
{
    // At the latest after the longest pause, sooner when a row's "Kelved … ago" reads differently.
    std::chrono::milliseconds wait = m_longestTick;
    const QDateTime now = m_clock();
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        // The extra 5 ms put the due time just past the change, so that the row is not read while
        // the old text still holds.
        if (!item.isNull() && item->project().lastKelvedAt)
            wait = std::min(wait, ProjectDates::untilRelativeTextChanges(*item->project().lastKelvedAt, now)
                                      + std::chrono::milliseconds(5));
    }
    m_tick->start(wait);
}

// Rows on screen get the new clock here, later ones in projectRow. The given tick is the upper
// limit for the wait, not a fixed interval.
void SidebarView::setClock(ProjectSidebarItem::Clock clock, std::chrono::milliseconds tick)
{
    m_clock = std::move(clock);
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        if (!item.isNull())
            item->setClock(m_clock);
    }
    // Set before scheduleTick, which starts from this value.
    m_longestTick = tick;
    scheduleTick();
}

void SidebarView::select(const NavigationDestination& destination)
{
    m_context.navigation->navigate(destination);
}

void SidebarView::addProject()
{
    // No value means that there is nothing to add, and the screen stays as it is.
    const std::optional<QStringList> folders = chooseExistingProjectFolders();
    if (!folders)
        return;
    // The lambda captures nothing because it is a temporary that is gone while the coroutine still
    // waits; parameters are copied into the coroutine and last. The sidebar itself is not used in
    // it, so it may go away meanwhile.
    [](QPointer<ProjectStore> store, QPointer<NavigationState> navigation, QStringList folders) -> QCoro::Task<> {
        const QList<Project> added = co_await store->openExistingProjects(folders);
        // If nothing was added, the person stays where they are. The navigation state is checked
        // after the wait because it may have been destroyed by then.
        if (!added.isEmpty() && !navigation.isNull())
            navigation->navigate(NavigationDestination::project(added.first().id));
    }(m_context.projectStore, m_context.navigation, *folders);
}

// An unknown id does nothing. The folder is looked up at the click itself, since the row's missing
// mark can be as old as the last tick.
void SidebarView::openProject(const QUuid& id)
{
    const std::optional<Project> project = m_context.projectStore->project(id);
    if (!project)
        return;
    if (folderExists(project->path)) {
        m_context.navigation->navigate(NavigationDestination::project(id));
        return;
    }
    // Set before the signal, so that a listener can already read brokenProject().
    m_brokenProject = project;
    Q_EMIT brokenProjectChanged();
    // The handler works on its own copy, because m_brokenProject is cleared when the dialog goes.
    const Project broken = *project;
    present(SidebarDialogs::folderNotFound(broken, this),
            [this, broken](const QString& button) {
                // Buttons are told apart by their text, so these strings must equal the dialog's
                // titles word for word. Other texts do nothing here.
                if (button == QStringLiteral("Find Folder"))
                    findFolder(broken);
                else if (button == QStringLiteral("Remove from VimboKelve"))
                    removeBrokenProject(broken);
            },
            [this] { m_brokenProject.reset(); });
}

// Null for an unknown project and while its row is being renamed.
SidebarEditionList* SidebarView::editionList(const QUuid& projectId) const
{
    return m_editionLists.value(projectId);
}

// Choosing the current Edition ends at once, without editionSwitchFinished. Otherwise the signal
// comes after the switch, with false when there was a failure, provided that this view still
// exists.
void SidebarView::switchEdition(const Edition& edition, const QString& folder)
{
    if (edition.isCurrent)
        return;
    // The pause ends and the person hears of a failure even when the list is rebuilt meanwhile.
    [](Edition edition, QString folder, QPointer<FolderWatcher> watcher, QPointer<SidebarView> self) -> QCoro::Task<> {
        // An empty result means success; a value is the failure text for the dialog. Edition and
        // folder are copies, since the row that asked may be gone before this returns.
        const std::optional<QString> failure = co_await switchEditionPaused(watcher, edition.branchName, folder);
        // The view may have been destroyed during the wait, and both the dialog and the signal
        // need it.
        if (self.isNull())
            co_return;
        if (failure)
            self->present(SidebarDialogs::editionSwitchFailed(edition, *failure, self), [](const QString&) {}, [] {});
        Q_EMIT self->editionSwitchFinished(!failure);
    }(edition, folder, m_context.folderWatcher, this);
}
