/*
 * Drives the sidebar widget over real stores and checks what it shows and what it changes. A test
 * fills a Fixture with projects and groups, builds the SidebarView from the same AppContext, then
 * clicks, types, triggers menu actions or sends drag events by hand. Results are read back from
 * the project store, the navigation state, the sidebar's own accessors and its signals. Dialogs
 * are read and answered through one helper, folder panels are replaced by scripted ones, and
 * GitHub by a local HTTP server. Replacements of this kind have to be installed before the action
 * that uses them, and signal spies before the signal can fire.
 */
#include "support/WidgetTestMain.h"
#include "SidebarProjects.h"
#include "app/ProjectSidebarItem.h"
#include "app/SidebarItem.h"
#include "app/SidebarRows.h"
#include "app/SidebarView.h"
#include "design/AppContext.h"
#include "design/FolderPanels.h"
#include "design/Icons.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/FileManager.h"
#include "projects/AppEvents.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/UrlCatcher.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/SymbolView.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include "design/Alert.h"
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

// Stands in for the desktop's file manager on the test bus and records what it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, holding that call's whole list of addresses, so a test can tell how many
    // calls came as well as what was asked for.
    QList<QStringList> shown;
public Q_SLOTS:
    // Q_SCRIPTABLE is required because the object is registered with ExportScriptableSlots:
    // without the mark the slot would not be reachable over the bus. The second argument has to
    // stay in the signature to match the call, though its value is not used.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

// Answers folder questions at once from preset values, so no panel opens and the test does not
// have to operate one. An unset value stands for a cancelled panel. Installed with
// FolderPanels::setInstance and taken out again in cleanup().
class ScriptedPanels : public FolderPanels {
public:
    // Given back by chooseFolders, the question that can yield several folders; left unset it
    // means the person cancelled.
    std::optional<QStringList> answer;
    // Given back by chooseFolder, the question for a single folder; separate from the list above,
    // so a test sets the one its action asks for.
    std::optional<QString> folder;
    // The title of the latest chooseFolder call, kept so a test can check the wording after the
    // fact.
    QString folderTitle;
    std::optional<QString> chooseFolder(const QString& title, const QString&) override
    {
        // Recorded even when the answer is a cancel, so the title can be checked in cancelled runs
        // too.
        folderTitle = title;
        return folder;
    }
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override { return answer; }
};

// The id is random on each call, so two groups with the same name are still different. A test that
// puts a project into the group must keep the returned value and use its id.
ProjectGroup makeGroup(const QString& name, qint64 sortOrder, bool expanded = true)
{
    return {QUuid::createUuid(), name, sortOrder, expanded};
}

// Flattens a menu to text so one comparison covers items, order and separators. A submenu is
// written in brackets after its title, by recursion: a "Move to Group" menu holding "Other", a
// separator and "New Group..." becomes "Move to Group [Other, —, New Group...]".
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Asked first, so a separator gives a dash and not an empty text that would be hard to see
        // in a failed comparison.
        if (a->isSeparator())
            out.append(QStringLiteral("—"));
        else if (a->menu() != nullptr)
            out.append(a->text() + " [" + menuTexts(a->menu()).join(QStringLiteral(", ")) + "]");
        else
            out.append(a->text());
    }
    return out;
}

// Searches depth first and gives the first match, looking at an item's own text before its
// submenu; null when nothing matches. The action belongs to the menu, so the menu has to stay
// alive until the action has been triggered.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu() != nullptr)
            if (QAction* inner = actionNamed(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// Projects in real folders (one repository shared by all; what the sidebar reads is the folder's existence) and
// the sidebar over them.
struct Fixture {
    // Members are destroyed in reverse order, so the repository's folder outlives the objects and
    // the sidebar that work on it.
    GitFixture repo;
    // Owns the shared objects behind context(). The sidebar is constructed from that context, so
    // this must be built before it and destroyed after it.
    std::unique_ptr<AppObjects> objects = std::make_unique<AppObjects>();
    std::unique_ptr<SidebarView> sidebar;

    AppContext& context() { return objects->context(); }
    ProjectStore& store() { return *context().projectStore; }
    NavigationState& navigation() { return *context().navigation; }

    // What earlier tests saved is not this test's list.
    Fixture()
    {
        // Projects and groups are held separately in the store, so both lists have to be emptied.
        store().setProjects({});
        store().setGroups({});
    }

    // The change runs before the project reaches the store, so the sidebar sees it complete and
    // not in steps. The returned value is a copy: its id and path stay useful, but later changes
    // such as pinning or renaming must be read with store().project(id).
    Project add(const QString& name, std::function<void(Project&)> change = {})
    {
        Project p = makeProject(name, repo.path());
        if (change)
            change(p);
        // The store takes the whole list, so the new project is appended to a copy and the copy is
        // written back. The store's order is therefore the order of the add() calls.
        QList<Project> list = store().projects();
        list.append(p);
        store().setProjects(list);
        return p;
    }
    // Builds the sidebar over whatever the store holds, replacing an earlier one, but does not put
    // it on screen. Tests that type or need visible widgets call show() on the returned view as
    // well. Projects added afterwards test how a live sidebar follows the store.
    SidebarView& show()
    {
        sidebar = std::make_unique<SidebarView>(context(), 280);
        sidebar->resize(280, 700);
        return *sidebar;
    }
    // Takes the sidebar down while the objects it refers to still exist.
    ~Fixture() { sidebar.reset(); }
};

// The texts of the dialog on screen and its buttons, then a click on one of them.
struct DialogSeen {
    // The dialog's main text, not a window title.
    QString title;
    QString message;
    // Sorted by answer(), so the order on screen is not compared; expected lists must be in sorted
    // order too.
    QStringList buttons;
};

// Reads everything before clicking, because the click can close the dialog. Without a dialog the
// result is empty, so a following comparison of the title fails and shows that none was open. A
// button text that does not exist clicks nothing and leaves the dialog as it is.
DialogSeen answer(SidebarView& s, const QString& button)
{
    DialogSeen seen;
    Alert* box = s.dialog();
    if (box == nullptr)
        return seen;
    seen.title = box->text();
    seen.message = box->informativeText();
    for (QAbstractButton* b : box->buttons())
        seen.buttons.append(b->text());
    // Button order differs between desktop styles, so it is removed from the comparison.
    seen.buttons.sort();
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == button)
            b->click();
    }
    // Carries out pending deleteLater() calls now. Widgets thrown away by the click would
    // otherwise still be children of the sidebar, and a later findChild could return one of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seen;
}

// Works on its own copy, so a literal list can be passed in whatever order reads best: {"Remove",
// "Cancel"} becomes Cancel, Remove, as answer() reports it.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row; the tests build a new Fixture in each run, so rows
// do not see each other's projects. A failed check returns from its function at once, which is why
// shared state is put back in cleanup().
class SidebarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the process is isolated before a Fixture creates its
    // AppObjects.
    void initTestCase() { TestEnv::isolateProcess(); }
    // Runs after each test and each data row, also after a failed one, so scripted folder panels
    // cannot answer for the next test.
    void cleanup() { FolderPanels::setInstance(nullptr); }

    void fixedItemsAndHeader()
    {
        Fixture f;
        SidebarView& s = f.show();
        for (const auto& [label, icon] : {std::pair{"Dashboard", "house.fill"}, std::pair{"Glossary", "book.fill"},
                                          std::pair{"Settings", "gearshape.fill"},
                                          std::pair{"Send Feedback", "envelope.fill"}}) {
            SidebarItem* item = s.item(QString::fromLatin1(label));
            // Checked before icon() is called on it; the label is the failure message, so it is
            // clear which of the four is missing.
            QVERIFY2(item != nullptr, label);
            QCOMPARE(item->icon(), QString::fromLatin1(icon));
        }
        QCOMPARE(s.findChild<QLabel*>(QStringLiteral("projectsHeader"))->text(), QStringLiteral("PROJECTS"));
        auto* add = s.findChild<QAbstractButton*>(QStringLiteral("addMenuButton"));
        QCOMPARE(add->size(), QSize(20, 20));
        QCOMPARE(add->accessibleName(), QStringLiteral("Add"));
        auto* menu = s.findChild<QMenu*>(QStringLiteral("addMenu"));
        // Separator included, so this also fixes that adding a project and making a group stand
        // apart.
        QCOMPARE(menuTexts(menu), QStringList({"Add Project", "—", "New Group"}));
        // The "+" opens its menu just below itself.
        add->click();
        // The menu may open in a later turn of the event loop, so the check is repeated until it
        // holds.
        QTRY_VERIFY(menu->isVisible());
        // The point (0, height) is the button's lower left corner: with a 20 by 20 button the menu
        // starts 20 pixels below the button's top edge, aligned with its left side.
        QCOMPARE(menu->pos(), add->mapToGlobal(QPoint(0, add->height())));
        menu->hide();
    }

    // The highlighted fixed item follows the destination; "Send Feedback" never lights up.
    void highlighting_data()
    {
        QTest::addColumn<QString>("destination");
        // The label of the one fixed item expected to be lit. Empty means none of them, since no
        // label is empty.
        QTest::addColumn<QString>("lit");
        QTest::newRow("dashboard") << "dashboard" << "Dashboard";
        QTest::newRow("glossary") << "glossary" << "Glossary";
        QTest::newRow("settings") << "settings" << "Settings";
        QTest::newRow("project") << "project" << "";
    }
    void highlighting()
    {
        QFETCH(QString, destination);
        QFETCH(QString, lit);
        Fixture f;
        const Project p = f.add(QStringLiteral("Site"));
        SidebarView& s = f.show();
        f.navigation().navigate(NavigationDestination::glossary()); // away from the start first
        // The last branch takes whatever is not named before it, which in this table is the
        // project row; its id exists only now, so it could not be put in the table.
        const NavigationDestination target = destination == "dashboard" ? NavigationDestination::dashboard()
                                             : destination == "glossary" ? NavigationDestination::glossary()
                                             : destination == "settings" ? NavigationDestination::settings()
                                                                         : NavigationDestination::project(p.id);
        f.navigation().navigate(target);
        // Compares both ways: the expected item must be lit and the other three must not be.
        for (const char* label : {"Dashboard", "Glossary", "Settings", "Send Feedback"})
            QCOMPARE(s.item(QString::fromLatin1(label))->isActive(), lit == QLatin1String(label));
        // The project's own row takes part in the same highlighting, lit in the project row of the
        // table and dark in the others.
        QCOMPARE(s.projectItem(p.id)->isActive(), destination == "project");
    }

    void fixedItemsNavigate()
    {
        Fixture f;
        SidebarView& s = f.show();
        // Settings comes first because the sidebar starts at the dashboard, so both clicks are
        // real changes of destination.
        QTest::mouseClick(s.item(QStringLiteral("Settings")), Qt::LeftButton);
        QCOMPARE(f.navigation().currentDestination().id(), QStringLiteral("settings"));
        QTest::mouseClick(s.item(QStringLiteral("Dashboard")), Qt::LeftButton);
        QCOMPARE(f.navigation().currentDestination().id(), QStringLiteral("dashboard"));
        // Choosing the shown destination again changes nothing, not even the previous one.
        QSignalSpy previous(&f.navigation(), &NavigationState::previousDestinationChanged);
        // The spy was made after the dashboard was reached, so it counts this click alone.
        QTest::mouseClick(s.item(QStringLiteral("Dashboard")), Qt::LeftButton);
        QCOMPARE(previous.count(), 0);
    }

    // Which list shows: the empty note, the flat list, or pinned + groups + ungrouped.
    void lists_data()
    {
        QTest::addColumn<QString>("setup");
        // Entries in the form of listEntries(): "project:" or "group:" and the name, with two
        // leading spaces for a project shown inside its group.
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("nothing") << "none" << QStringList{"empty"};
        QTest::newRow("groups but no project") << "groups-only" << QStringList{"empty"};
        // Pinning beats time: the pinned project was kelved nine days ago and still stands above
        // one kelved a minute ago.
        QTest::newRow("flat, pinned first") << "flat"
                                            << QStringList{"project:Pinned", "project:Never kelved",
                                                           "project:Recent", "project:Older"};
        // A pinned project leaves its group and is listed once, at the top. The folded group shows
        // its header but not its project, so "Hidden in folded" must not appear at all.
        QTest::newRow("grouped") << "grouped"
                                 << QStringList{"project:Pinned in B", "group:B", "  project:In B", "group:A1",
                                                "group:A2", "group:Folded", "project:Loose"};
    }
    void lists()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, entries);
        Fixture f;
        // One moment for the whole test, so the distances between the projects' times are exact.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (setup == "groups-only") {
            f.store().setGroups({makeGroup(QStringLiteral("Work"), 1)});
        } else if (setup == "flat") {
            f.add(QStringLiteral("Older"), [&](Project& p) { p.lastKelvedAt = now.addDays(-3); });
            f.add(QStringLiteral("Recent"), [&](Project& p) { p.lastKelvedAt = now.addSecs(-60); });
            f.add(QStringLiteral("Pinned"), [&](Project& p) {
                p.isPinned = true;
                p.lastKelvedAt = now.addDays(-9);
            });
            f.add(QStringLiteral("Never kelved"));
        } else if (setup == "grouped") {
            // Equal sort orders keep the store's order; an empty group still has its section.
            const ProjectGroup b = makeGroup(QStringLiteral("B"), 1);
            const ProjectGroup folded = makeGroup(QStringLiteral("Folded"), 5, false);
            // Stored out of order on purpose: Folded 5, A1 2, B 1, A2 2. Sorted by number this
            // gives B, A1, A2, Folded, with A1 before A2 because it comes first in the store.
            f.store().setGroups({folded, makeGroup(QStringLiteral("A1"), 2), b, makeGroup(QStringLiteral("A2"), 2)});
            f.add(QStringLiteral("Loose"));
            f.add(QStringLiteral("In B"), [&](Project& p) { p.groupId = b.id; });
            f.add(QStringLiteral("Pinned in B"), [&](Project& p) {
                p.groupId = b.id;
                p.isPinned = true;
            });
            // Gives the folded group content, so that the test tells "folded" from "empty".
            f.add(QStringLiteral("Hidden in folded"), [&](Project& p) { p.groupId = folded.id; });
        }
        SidebarView& s = f.show();
        QCOMPARE(s.listEntries(), entries);
        // The sidebar is already built here, so this checks that it follows a change in the store
        // and not just its first reading.
        if (setup == "groups-only") {
            // The groups come back as soon as a project exists.
            f.add(QStringLiteral("First"));
            QCOMPARE(s.listEntries(), QStringList({"group:Work", "project:First"}));
        }
    }

    void emptyState()
    {
        Fixture f;
        SidebarView& s = f.show();
        QWidget* empty = s.findChild<QWidget*>(QStringLiteral("emptyState"));
        QVERIFY(empty != nullptr);
        QVERIFY(empty->findChild<QLabel*>()->text() == QStringLiteral("No projects yet"));
        // Looks inside the empty state and not the whole sidebar, whose other rows have symbols of
        // their own.
        QCOMPARE(empty->findChild<SymbolView*>()->symbol(), QStringLiteral("folder.badge.plus"));
    }

    // What a row shows, from the project's fields, its state and the shared objects.
    void rowLook_data()
    {
        // Turned into lastKelvedAt relative to a fixed time; -1 leaves that field unset.
        QTest::addColumn<int>("kelvedSecondsAgo"); // -1: never kelved (created three hours ago)
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("broken");
        // Comma-separated flags. "backed-up-earlier" is a further one: a backup made one second
        // before the kelve.
        QTest::addColumn<QString>("fields"); // "error", "synced", "backed-up", "published"
        QTest::addColumn<bool>("github");
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dot"); // "", "warning", "danger"
        QTest::addColumn<QString>("cloud");

        QTest::newRow("one change") << 60 << 1 << false << "" << false << false << "Kelved 1 min. ago" << "warning" << "";
        // The dot depends on the number of changes: with zero there is none, whatever the time.
        QTest::newRow("no change") << 60 << 0 << false << "" << false << false << "Kelved 1 min. ago" << "" << "";
        // This row and the next fix the limit. At 7200 seconds the dot is still in the warning
        // colour and at 7201 it is in the danger colour, so exactly two hours is not yet too long,
        // although both read "2 hr. ago".
        QTest::newRow("exactly two hours") << 7200 << 3 << false << "" << false << false << "Kelved 2 hr. ago"
                                           << "warning" << "";
        QTest::newRow("two hours and a second") << 7201 << 3 << false << "" << false << false << "Kelved 2 hr. ago"
                                                << "danger" << "";
        // Without a kelve the age counts from the creation: three hours is 10800 seconds, over the
        // 7200 limit, hence danger.
        QTest::newRow("never kelved, created 3 h ago") << -1 << 2 << false << "" << false << false
                                                       << "Not kelved yet" << "danger" << "";
        // A missing folder wins over the time and hides the dot despite 12 changes, while the
        // cloud symbol stays.
        QTest::newRow("broken with changes") << 60 << 12 << true << "synced" << true << false << "Folder not found"
                                             << "" << "icloud.and.arrow.up";
        // An error replaces the "Kelved" text and takes the cloud symbol ahead of the synced
        // state.
        QTest::newRow("backup error") << 60 << 0 << false << "error,synced" << true << true
                                      << "Sharing needs attention" << "" << "exclamationmark.icloud";
        // With both troubles the text names the missing folder and the cloud still shows the
        // error, even with GitHub and the server both off.
        QTest::newRow("backup error, folder gone") << 60 << 0 << true << "error" << false << false
                                                   << "Folder not found" << "" << "exclamationmark.icloud";
        // The backup has the same time as the kelve here, and equal times count as backed up.
        QTest::newRow("backed up at the kelve") << 60 << 0 << false << "synced,backed-up" << true << false
                                                << "Kelved 1 min. ago" << "" << "checkmark.icloud";
        // With no kelve to compare against, a recorded backup is not enough for the checkmark.
        QTest::newRow("backed up, never kelved") << -1 << 0 << false << "synced,backed-up" << true << false
                                                 << "Not kelved yet" << "" << "icloud.and.arrow.up";
        // The counterpart of the equal case: a backup just one second older than the kelve no
        // longer covers it.
        QTest::newRow("kelved after the backup") << 60 << 1 << false << "synced,backed-up-earlier" << true << false
                                                 << "Kelved 1 min. ago" << "warning" << "icloud.and.arrow.up";
        // With GitHub off the synced state does not count, so the published state gets its turn,
        // provided a server is set up.
        QTest::newRow("synced, GitHub off, published") << 60 << 0 << false << "synced,published" << false << true
                                                       << "Kelved 1 min. ago" << "" << "globe";
        QTest::newRow("synced, GitHub off, no server") << 60 << 0 << false << "synced,published" << false << false
                                                       << "Kelved 1 min. ago" << "" << "";
        // Both symbols would apply here, so the row fixes which one is preferred.
        QTest::newRow("synced wins over published") << 60 << 0 << false << "synced,published" << true << true
                                                    << "Kelved 1 min. ago" << "" << "icloud.and.arrow.up";
    }
    void rowLook()
    {
        QFETCH(int, kelvedSecondsAgo);
        QFETCH(int, count);
        QFETCH(bool, broken);
        QFETCH(QString, fields);
        QFETCH(bool, github);
        QFETCH(bool, ftp);
        QFETCH(QString, status);
        QFETCH(QString, dot);
        QFETCH(QString, cloud);
        // A fixed time makes ages exact and keeps a slow run from crossing a limit. For 7201
        // seconds the kelve lies at 09:59:59, for 7200 at 10:00:00.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00Z"), Qt::ISODate);
        // The path does not have to exist, because whether the folder is missing is passed to
        // ProjectRowLook::of as an argument.
        Project p = makeProject(QStringLiteral("Site"), QStringLiteral("/nowhere"));
        p.createdAt = now.addSecs(-3 * 3600);
        if (kelvedSecondsAgo >= 0)
            p.lastKelvedAt = now.addSecs(-kelvedSecondsAgo);
        // Flags are split first and compared whole, so "backed-up-earlier" does not also count as
        // "backed-up".
        const QStringList flags = fields.split(u',', Qt::SkipEmptyParts);
        if (flags.contains("error"))
            p.lastBackupError = QStringLiteral("Authentication failed");
        p.isSynced = flags.contains("synced");
        // Takes the kelve's own time, or 30 seconds before now for a project that has none.
        if (flags.contains("backed-up"))
            p.lastBackedUpAt = p.lastKelvedAt.value_or(now.addSecs(-30));
        // Reads lastKelvedAt without checking it, so a row with this flag needs a kelved time of 0
        // or more seconds ago.
        if (flags.contains("backed-up-earlier"))
            p.lastBackedUpAt = p.lastKelvedAt->addSecs(-1);
        if (flags.contains("published"))
            p.lastPublishedAt = now.addDays(-1);

        // Everything the look depends on goes in as an argument, the time included, so no sidebar,
        // store or folder is needed.
        const ProjectRowLook look = ProjectRowLook::of(p, false, broken, count, github, ftp, now);
        QCOMPARE(look.statusText, status);
        // The two everyday texts are in the quiet colour; "Folder not found" and "Sharing needs
        // attention" are in the warning colour.
        QCOMPARE(look.statusColor, status.startsWith("Kelved") || status == "Not kelved yet" ? Palette::textTertiary
                                                                                              : Palette::warning);
        QCOMPARE(look.showsUnkelvedDot, !dot.isEmpty());
        // The colour is compared just where a dot is expected, as the table says nothing about the
        // colour of a dot that is not shown.
        if (!dot.isEmpty())
            QCOMPARE(look.dotColor, dot == "danger" ? Palette::danger : Palette::warning);
        QCOMPARE(look.cloudSymbol, cloud);
        // The tile follows the missing folder alone: in the "backup error" row it keeps the
        // ordinary folder symbol.
        QCOMPARE(look.tileSymbol, broken ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("folder.fill"));
        QCOMPARE(look.tileFill, broken ? Palette::warningSubtle : Palette::surfaceHover);
        QCOMPARE(look.nameColor, broken ? Palette::textTertiary : Palette::textPrimary);
    }

    void activeAndPinnedLook()
    {
        Project p = makeProject(QStringLiteral("Site"), QStringLiteral("/nowhere"));
        p.isPinned = true;
        // The first flag marks the row as the active one; its tile then uses the selection colours
        // in place of the plain fill, and the pin is shown at the same time.
        const ProjectRowLook look = ProjectRowLook::of(p, true, false, 0, false, false, QDateTime::currentDateTimeUtc());
        QVERIFY(look.showsPin);
        QCOMPARE(look.tileFill, Palette::infoSelected);
        QCOMPARE(look.tileSymbolColor, Palette::info);
    }

    // Rows of real projects: changes counted by the poller, a folder that is gone, and the dot turning red when
    // two hours pass while nothing else changes.
    void rowsWithChangesAndMissingFolder()
    {
        Fixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        // Tidy needs a repository of its own: Fixture projects share one by default, and the file
        // written below would count as a change for both.
        GitFixture clean;
        clean.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("First"));
        // Written but not committed, so this is the change the poller finds in the shared
        // repository.
        f.repo.write(QStringLiteral("notes.txt"), "unsaved\n");
        QDateTime now = QDateTime::currentDateTimeUtc();
        // 7190 seconds is ten short of two hours. Moving the clock on by 20 gives 7210, past the
        // limit of 7200.
        const Project changed = f.add(QStringLiteral("Changed"), [&](Project& p) { p.lastKelvedAt = now.addSecs(-7190); });
        const Project tidy = f.add(QStringLiteral("Tidy"), [&](Project& p) { p.path = clean.path(); });
        // A path inside an existing folder that was never created, so the folder is missing from
        // the start.
        const Project gone = f.add(QStringLiteral("Gone"), [&](Project& p) { p.path = clean.path() + "/missing"; });
        // Waited for here, so the change counts are in place before the sidebar is built and the
        // checks below need no waiting.
        QCoro::waitFor(f.context().menuBarPoller->poll(f.store().projects(), nullptr, nullptr));
        SidebarView& s = f.show();
        // The clock reads the local variable by reference, so assigning to it is enough to move
        // the sidebar's time. The short interval lets the sidebar notice within milliseconds; the
        // variable has to outlive the sidebar's use of it.
        s.setClock([&now] { return now; }, std::chrono::milliseconds(20));

        QVERIFY(s.projectItem(changed.id)->look().showsUnkelvedDot);
        QCOMPARE(s.projectItem(changed.id)->look().dotColor, Palette::warning);
        // The repository behind this row has a commit and nothing uncommitted, so a dot here would
        // mean counts had been mixed up between projects.
        QVERIFY(!s.projectItem(tidy.id)->look().showsUnkelvedDot);
        QVERIFY(s.projectItem(gone.id)->isBroken());
        QCOMPARE(s.projectItem(gone.id)->look().statusText, QStringLiteral("Folder not found"));

        // Nothing in the store or the folders changes, so the new colour can come just from the
        // sidebar looking at its clock again.
        now = now.addSecs(20);
        QTRY_COMPARE_WITH_TIMEOUT(s.projectItem(changed.id)->look().dotColor, Palette::danger, TestSupport::gitWaitMs);
        // Drawn in red too.
        ProjectSidebarItem* item = s.projectItem(changed.id);
        // Given a known size first, because the pixel read below is worked out from a width of
        // 256.
        item->resize(256, item->heightForWidth(256));
        const QImage image = item->grab().toImage();
        // x is 256 - 8 - 26 + 5 = 227, at half the row's height. This repeats the row's layout, so
        // moving the dot in the row means changing these numbers too. Image and widget coordinates
        // agree at a device pixel ratio of 1.
        const QPoint dot(256 - 8 - 26 + 5, item->height() / 2);
        // The palette entry is resolved for the row's own look, so the comparison uses the same
        // colour the row paints with.
        QCOMPARE(image.pixelColor(dot).rgb(), Palette::danger.resolve(lookOf(item)).rgb());
    }

    // "Kelved … ago" moves on when its words change, not on a minute of its own.
    // The clock is the test's: a pause of the machine cannot skip the minute's words.
    void kelvedTimeStaysCurrent()
    {
        Fixture f;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // 58.5 seconds ago reads as 58, so the seconds are cut off and not rounded up.
        const Project p = f.add(QStringLiteral("Site"), [&](Project& p) { p.lastKelvedAt = now.addMSecs(-58'500); });
        SidebarView& s = f.show();
        // The regular interval is a whole minute, longer than the 20 seconds waited below, so an
        // update within that time cannot come from it.
        s.setClock([&now] { return now; }, std::chrono::minutes(1));
        QCOMPARE(s.projectItem(p.id)->look().statusText, QStringLiteral("Kelved 58 sec. ago"));
        // 58.5 + 1.5 is exactly 60 seconds, the first moment at which the text changes to minutes.
        now = now.addMSecs(1'500);
        // Well before the minute's own tick.
        QTRY_COMPARE_WITH_TIMEOUT(s.projectItem(p.id)->look().statusText, QStringLiteral("Kelved 1 min. ago"), 20'000);
    }

    void clickOpensOrReportsMissingFolder()
    {
        Fixture f;
        // A separate folder, because it is deleted below and the shared one must remain for the
        // project that opens.
        GitFixture other;
        const Project here = f.add(QStringLiteral("Here"));
        const Project later = f.add(QStringLiteral("Deleted later"), [&](Project& p) { p.path = other.path(); });
        SidebarView& s = f.show();
        // Made before both clicks, so the count of 1 at the end also shows that the first,
        // successful click reported nothing.
        QSignalSpy broken(&s, &SidebarView::brokenProjectChanged);
        QTest::mouseClick(s.projectItem(here.id), Qt::LeftButton);
        QCOMPARE(f.navigation().currentDestination(), NavigationDestination::project(here.id));
        QVERIFY(!s.brokenProject());

        // The folder goes after the row was drawn: the click checks again and asks instead of opening.
        QVERIFY(QDir(other.path()).removeRecursively());
        QTest::mouseClick(s.projectItem(later.id), Qt::LeftButton);
        // Still the project opened before: the failed click must not move the destination.
        QCOMPARE(f.navigation().currentDestination(), NavigationDestination::project(here.id));
        QCOMPARE(broken.count(), 1);
        QCOMPARE(s.brokenProject()->id, later.id);
    }

    void addProject_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("two folders") << false;
    }
    void addProject()
    {
        QFETCH(bool, cancel);
        Fixture f;
        GitFixture one;
        GitFixture two;
        auto panels = std::make_shared<ScriptedPanels>();
        // When cancelling, the answer stays unset, which the scripted panels hand back as a
        // cancelled choice.
        if (!cancel)
            panels->answer = QStringList{one.path(), two.path()};
        // Must be in place before addProject(), which asks for the folders.
        FolderPanels::setInstance(panels);
        SidebarView& s = f.show();
        s.addProject();
        if (cancel) {
            // A cancel gives no signal to wait for. Waiting until git has nothing left to do makes
            // the checks that follow meaningful, as a project still on its way would otherwise be
            // missed.
            QVERIFY(TestSupport::waitUntilGitIsIdle());
            QCOMPARE(f.navigation().currentDestination().id(), QStringLiteral("dashboard"));
            QVERIFY(f.store().projects().isEmpty());
            return;
        }
        // The folders are added in the background, so the test waits for both to arrive, and then
        // for the navigation, which may come later.
        QTRY_COMPARE_WITH_TIMEOUT(f.store().projects().size(), 2, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.navigation().currentDestination().kind == NavigationDestination::Kind::project,
                                 TestSupport::gitWaitMs);
        // Of several chosen folders the first one is opened, not the last one added.
        QCOMPARE(f.store().project(f.navigation().currentDestination().projectId)->path, one.path());
    }

    // The context menu's items for a plain project and for a pinned, backed-up project in a group.
    void contextMenuItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain, no groups")
            << "plain"
            << QStringList{"Pin to Top",  "—", "Show in File Manager", "Copy Path", "Rename", "—",
                           "Move to Group [New Group...]", "—", "Remove from VimboKelve"};
        // GitHub Details… comes from the synced state. The submenu lists "Other" but not "Own", as
        // the project is already in that one.
        QTest::newRow("pinned, shared, in a group")
            << "grouped"
            << QStringList{"Unpin", "—", "Show in File Manager", "Copy Path", "Rename", "GitHub Details…", "—",
                           "Move to Group [Other, —, Remove from Group, —, New Group...]", "—",
                           "Remove from VimboKelve"};
        // With no other group to offer, the submenu begins with the separator; the leading dash is
        // expected.
        QTest::newRow("in the only group") << "only-group"
                                           << QStringList{"Pin to Top", "—", "Show in File Manager", "Copy Path",
                                                          "Rename", "—",
                                                          "Move to Group [—, Remove from Group, —, New Group...]",
                                                          "—", "Remove from VimboKelve"};
    }
    void contextMenuItems()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, items);
        Fixture f;
        const ProjectGroup own = makeGroup(QStringLiteral("Own"), 1);
        // In the plain case no group is stored at all, so neither branch runs.
        if (kind == "grouped")
            f.store().setGroups({makeGroup(QStringLiteral("Other"), 2), own});
        if (kind == "only-group")
            f.store().setGroups({own});
        const Project p = f.add(QStringLiteral("Site"), [&](Project& p) {
            if (kind != "plain")
                p.groupId = own.id;
            if (kind == "grouped") {
                p.isPinned = true;
                p.isSynced = true;
            }
        });
        SidebarView& s = f.show();
        // Created without a parent, so the test owns the menu and deletes it through the
        // unique_ptr.
        std::unique_ptr<QMenu> menu(s.projectContextMenu(p.id, nullptr));
        QCOMPARE(menuTexts(menu.get()), items);
    }

    // What the menu's items do.
    void contextMenuActions()
    {
        Fixture f;
        const ProjectGroup work = makeGroup(QStringLiteral("Work"), 1);
        f.store().setGroups({work});
        const Project p = f.add(QStringLiteral("Site"), [](Project& p) { p.isSynced = true; });
        SidebarView& s = f.show();
        // Builds a new menu for each action, because the texts depend on the project's state:
        // after "Pin to Top" the same place reads "Unpin". QVERIFY2 returns from this lambda
        // alone, so after a missing action the test is marked failed but carries on.
        const auto run = [&](const QString& text) {
            std::unique_ptr<QMenu> menu(s.projectContextMenu(p.id, nullptr));
            QAction* action = actionNamed(menu.get(), text);
            QVERIFY2(action != nullptr, qPrintable(text));
            // Triggered while the menu is still alive; the action goes with it when the lambda
            // ends.
            action->trigger();
        };

        run(QStringLiteral("Pin to Top"));
        QVERIFY(f.store().project(p.id)->isPinned);
        run(QStringLiteral("Unpin"));
        QVERIFY(!f.store().project(p.id)->isPinned);

        run(QStringLiteral("Copy Path"));
        QCOMPARE(QGuiApplication::clipboard()->text(), p.path);

        // Made before the action, which sends its request as an event and does not navigate by
        // itself.
        QSignalSpy navigate(f.context().events, &AppEvents::navigateToProject);
        run(QStringLiteral("GitHub Details…"));
        QCOMPARE(navigate.count(), 1);
        const QVariantMap details = navigate.at(0).at(0).toMap();
        // The type is checked apart from the value, because toUuid() would also convert a text and
        // hide an id sent in the wrong form.
        QCOMPARE(details.value(AppEvents::projectId).typeId(), int(QMetaType::QUuid));
        QCOMPARE(details.value(AppEvents::projectId).toUuid(), p.id);
        QCOMPARE(details.value(AppEvents::action).toString(), QStringLiteral("repoDetails"));

        // "Work" sits in the "Move to Group" submenu; actionNamed finds it there by going into
        // submenus.
        run(QStringLiteral("Work"));
        QCOMPARE(f.store().project(p.id)->groupId, std::optional<QUuid>(work.id));
        QCOMPARE(s.listEntries(), QStringList({"group:Work", "  project:Site"}));
        run(QStringLiteral("Remove from Group"));
        QVERIFY(!f.store().project(p.id)->groupId);

        // A new group takes the project and opens in rename mode.
        run(QStringLiteral("New Group..."));
        QCOMPARE(f.store().groups().size(), 2);
        // New groups go to the end of the store's list, and the sort order is the highest so far
        // plus one: Work has 1, so this one gets 2.
        const ProjectGroup made = f.store().groups().last();
        QCOMPARE(made.name, QStringLiteral("New Group"));
        QCOMPARE(made.sortOrder, 2);
        QCOMPARE(f.store().project(p.id)->groupId, std::optional<QUuid>(made.id));
        QCOMPARE(s.editingGroupId(), std::optional<QUuid>(made.id));
        auto* field = s.findChild<InlineRenameField*>();
        QVERIFY(field != nullptr);
        // The field starts with the default name, ready to be typed over.
        QCOMPARE(field->field()->text(), QStringLiteral("New Group"));

        QSignalSpy remove(&s, &SidebarView::projectToRemoveChanged);
        run(QStringLiteral("Remove from VimboKelve"));
        QCOMPARE(remove.count(), 1);
        QCOMPARE(s.projectToRemove()->id, p.id);
        // The menu item only asks. The project stays stored until the question is answered.
        QVERIFY(f.store().project(p.id).has_value());
    }

    // Inline renaming: Return stores the trimmed name, a blank name keeps the old one, Escape cancels.
    void projectRename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checkmarkEnabled");
        // Both the spaces and the tab at the ends are dropped, while the space inside the name
        // stays.
        QTest::newRow("spaces around") << "  New name\t " << false << "New name" << true;
        // The check button is disabled for a blank name, yet Return can still be pressed; it then
        // ends the renaming and keeps "Site".
        QTest::newRow("spaces only") << "   " << false << "Site" << false;
        // The button is enabled since "Other" would be a valid name; Escape drops it all the same.
        QTest::newRow("escape") << "Other" << true << "Site" << true;
    }
    void projectRename()
    {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        QFETCH(QString, stored);
        QFETCH(bool, checkmarkEnabled);
        Fixture f;
        const Project p = f.add(QStringLiteral("Site"));
        SidebarView& s = f.show();
        s.show();
        std::unique_ptr<QMenu> menu(s.projectContextMenu(p.id, nullptr));
        actionNamed(menu.get(), QStringLiteral("Rename"))->trigger();
        auto* field = s.findChild<InlineRenameField*>();
        QVERIFY(field != nullptr);
        QCOMPARE(field->field()->text(), QStringLiteral("Site"));
        QCOMPARE(field->field()->placeholderText(), QStringLiteral("Project name"));
        // Without the selection the typed text would be added to "Site" and not replace it.
        field->field()->selectAll();
        QTest::keyClicks(field->field(), typed);
        // Looked at before the key that ends the renaming, as the field may be gone after it.
        QCOMPARE(field->commitButton()->isEnabled(), checkmarkEnabled);
        QTest::keyClick(field->field(), escape ? Qt::Key_Escape : Qt::Key_Return);
        QCOMPARE(f.store().project(p.id)->name, stored);
        QVERIFY(!s.renamingProjectId());
        // The list has to show the stored name in its ordinary row, so the edit row has been
        // replaced.
        QCOMPARE(s.listEntries(), QStringList({"project:" + stored}));
    }

    // "Show in File Manager" asks the desktop's file manager for the folder, and opens the folder where none
    // answers.
    void showInFileManager()
    {
        Fixture f;
        const Project p = f.add(QStringLiteral("Site"));
        SidebarView& s = f.show();
        // Three results: no value when nothing is reported within ten seconds, otherwise whether
        // the file manager answered. A timeout therefore does not look like the fallback.
        const auto show = [&] {
            std::unique_ptr<QMenu> menu(s.projectContextMenu(p.id, nullptr));
            // Connected before the action is triggered, so a very quick answer is not missed.
            QSignalSpy done(&FileManager::shared(), &FileManager::finished);
            actionNamed(menu.get(), QStringLiteral("Show in File Manager"))->trigger();
            if (!done.wait(10000))
                return std::optional<bool>();
            return std::optional<bool>(done.at(0).at(0).toBool());
        };

        // The folders opened through the desktop instead.
        UrlCatcher opened({QStringLiteral("file")});
        // No file manager is on the test bus yet, so the call goes unanswered and the folder
        // itself is opened.
        QCOMPARE(show(), std::optional<bool>(false));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(p.path)});

        // A connection with its own name makes the fake a separate client on the bus, so the
        // request really travels over it.
        QDBusConnection fake = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
        QVERIFY2(fake.isConnected(), "the test environment's session bus is needed");
        FakeFileManager manager;
        // The object is registered before the service name is taken, so whoever finds the name
        // also finds an object to answer.
        QVERIFY(fake.registerObject(QString::fromLatin1(FileManager::objectPath), &manager,
                                    QDBusConnection::ExportScriptableSlots));
        QVERIFY(fake.registerService(QString::fromLatin1(FileManager::service)));
        QCOMPARE(show(), std::optional<bool>(true));
        QCOMPARE(manager.shown, QList<QStringList>{{QUrl::fromLocalFile(p.path).toString()}});
        // Still the one from the first call: when the file manager answers, the folder is not
        // opened a second time.
        QCOMPARE(opened.urls.size(), 1);
        // Gives the name back, so later tests on the same bus do not find a file manager whose
        // object is gone.
        fake.unregisterService(QString::fromLatin1(FileManager::service));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
    }

    void groupRenameAndFolding()
    {
        Fixture f;
        const ProjectGroup work = makeGroup(QStringLiteral("Work"), 1);
        f.store().setGroups({work});
        f.add(QStringLiteral("Site"), [&](Project& p) { p.groupId = work.id; });
        SidebarView& s = f.show();
        s.show();
        auto* header = s.findChild<GroupHeader*>();
        QTest::mouseClick(header, Qt::LeftButton);
        // Folding rebuilds the list. The old header must be gone before the next findChild, which
        // could return it in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.store().group(work.id)->isExpanded);
        QCOMPARE(s.listEntries(), QStringList({"group:Work"}));
        // The count includes the project that folding has hidden.
        QCOMPARE(s.findChild<GroupHeader*>()->countText(), QStringLiteral("1"));

        s.startGroupRename(work.id);
        // As above: old rows are cleared so that the field found next is the one now in use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* field = s.findChild<InlineRenameField*>();
        QCOMPARE(field->field()->placeholderText(), QStringLiteral("Group name"));
        field->field()->selectAll();
        QTest::keyClicks(field->field(), QStringLiteral(" Clients "));
        QTest::keyClick(field->field(), Qt::Key_Return);
        QCOMPARE(f.store().group(work.id)->name, QStringLiteral("Clients"));
        // The renaming ends with Return, so the group is an ordinary header again.
        QVERIFY(!s.editingGroupId());
    }

    // The confirmations' texts and buttons, and what each answer does.
    void removeDialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("forked");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<NamingStyle>("style");
        // The button pressed in the second question; it is empty for the plain project, which gets
        // no second question.
        QTest::addColumn<QString>("secondAnswer");
        // Written in sorted order, since answer() sorts the texts it reads.
        QTest::addColumn<QStringList>("secondButtons");
        QTest::addColumn<QString>("secondMessage");
        QTest::addColumn<bool>("removed");

        const QString copied = QStringLiteral("This project was copied from %1. It’s also on your GitHub account. Want "
                                              "to remove it from there too?\n\nGitHub copy: sam/site");
        // The quotation marks in the name must reach the message unchanged, inside the pair that
        // the message itself adds.
        QTest::newRow("plain") << "My \"best\" site" << false << "" << NamingStyle::vimbo << "" << QStringList()
                               << "" << true;
        QTest::newRow("fork, removed locally") << "Site" << true << "ana" << NamingStyle::vimbo
                                               << "Just remove from VimboKelve"
                                               << QStringList{"Cancel", "Just remove from VimboKelve",
                                                              "Remove everywhere"}
                                               << copied.arg("ana") << true;
        // No owner is recorded here, so the text falls back to "someone else".
        QTest::newRow("fork, git words, cancelled") << "Site" << true << "" << NamingStyle::git << "Cancel"
                                                    << QStringList{"Cancel", "Delete fork and remove",
                                                                   "Just remove locally"}
                                                    << copied.arg("someone else") << false;
        // This style joins both wordings, with the git one in parentheses and starting in lower
        // case.
        QTest::newRow("fork, both words") << "Site" << true << "ana" << NamingStyle::both << "Cancel"
                                          << QStringList{"Cancel",
                                                         "Just remove from VimboKelve (just remove locally)",
                                                         "Remove everywhere (delete fork and remove)"}
                                          << copied.arg("ana") << false;
    }
    void removeDialogs()
    {
        QFETCH(QString, name);
        QFETCH(bool, forked);
        QFETCH(QString, owner);
        QFETCH(NamingStyle, style);
        QFETCH(QString, secondAnswer);
        QFETCH(QStringList, secondButtons);
        QFETCH(QString, secondMessage);
        QFETCH(bool, removed);
        Fixture f;
        // Set before the sidebar is built, as the style decides the words on the buttons.
        f.context().settings->setNamingStyle(style);
        // A bystander: it must survive in every row, which shows that just the chosen project is
        // removed.
        const Project other = f.add(QStringLiteral("Other"));
        const Project p = f.add(name, [&](Project& p) {
            p.isForked = forked;
            // Left unset and not set to an empty text, so the row without an owner tests a missing
            // value.
            if (!owner.isEmpty())
                p.forkedFromOwner = owner;
            p.remoteURL = QStringLiteral("https://github.com/sam/site.git");
        });
        SidebarView& s = f.show();
        s.show();
        // The project is the shown destination, so removing it has to lead somewhere else.
        f.navigation().navigate(NavigationDestination::project(p.id));

        std::unique_ptr<QMenu> menu(s.projectContextMenu(p.id, nullptr));
        actionNamed(menu.get(), QStringLiteral("Remove from VimboKelve"))->trigger();
        const DialogSeen first = answer(s, QStringLiteral("Remove"));
        QCOMPARE(first.title, QStringLiteral("Remove Project?"));
        QCOMPARE(first.message, "\"" + name + "\" will be removed from VimboKelve. Your files will not be deleted.");
        QCOMPARE(first.buttons, sorted({"Remove", "Cancel"}));
        // The first question is closed by its answer, whatever follows.
        QVERIFY(!s.projectToRemove());
        // Confirming the first question does not remove a forked project yet. It stays in the
        // store until the second question is answered.
        if (forked) {
            QVERIFY(f.store().project(p.id).has_value());
            // The second question appears after some background work. Its text is compared too, so
            // another open dialog is not mistaken for it.
            QTRY_VERIFY_WITH_TIMEOUT(s.dialog() != nullptr && s.dialog()->text() == QStringLiteral("Also remove from GitHub?"),
                                     TestSupport::gitWaitMs);
            const DialogSeen second = answer(s, secondAnswer);
            QCOMPARE(second.buttons, secondButtons);
            QCOMPARE(second.message, secondMessage);
            QVERIFY(!s.forkedProjectToRemove());
        }
        // In the cancelled rows the project must still be there, although the first question was
        // answered with "Remove".
        QCOMPARE(f.store().project(p.id).has_value(), !removed);
        // Removing the shown project goes back to the dashboard; otherwise the destination stays.
        QCOMPARE(f.navigation().currentDestination().id(),
                 removed ? QStringLiteral("dashboard") : NavigationDestination::project(p.id).id());
        QVERIFY(f.store().project(other.id).has_value());
    }

    // "Remove everywhere" deletes the GitHub copy only when GitHub says it is a fork in the signed-in account
    // (copied from the recorded owner); otherwise nothing is deleted, the person is told, and the project stays.
    void removeEverywhereChecksTheFork_data()
    {
        QTest::addColumn<QByteArray>("repository");
        // What the server answers to the deletion: 204 for success. It matters just where a
        // deletion is actually sent.
        QTest::addColumn<int>("deleteStatus");
        QTest::addColumn<bool>("deleted");
        // The message expected afterwards; "*" accepts any message that is not empty.
        QTest::addColumn<QString>("told");
        // The owner is "Sam" while the signed-in account is "sam": the two are compared without
        // regard to case.
        QTest::newRow("own fork") << QByteArray(R"({"fork":true,"owner":{"login":"Sam"},"parent":{"owner":{"login":"ana"}}})")
                                  << 204 << true << "";
        QTest::newRow("someone else's") << QByteArray(R"({"fork":true,"owner":{"login":"ana"},"parent":{"owner":{"login":"ana"}}})")
                                        << 204 << false << "sam/site does not belong to your GitHub account.";
        // This answer has no parent at all, so the check has to cope with the missing part and
        // stop at the fork flag.
        QTest::newRow("not a fork") << QByteArray(R"({"fork":false,"owner":{"login":"sam"}})") << 204 << false
                                    << "sam/site is not a copy made from someone else’s repository.";
        // A real fork in the right account, but its parent belongs to bob while the project
        // records ana, so it is left alone.
        QTest::newRow("copied from another owner")
            << QByteArray(R"({"fork":true,"owner":{"login":"sam"},"parent":{"owner":{"login":"bob"}}})") << 204
            << false << "sam/site was not copied from ana.";
        // The fork passes the checks and the request is sent, but the server refuses it with 403.
        // The project must stay, as its copy still exists.
        QTest::newRow("deletion refused") << QByteArray(R"({"fork":true,"owner":{"login":"sam"},"parent":{"owner":{"login":"ana"}}})")
                                          << 403 << false << "*";
    }
    void removeEverywhereChecksTheFork()
    {
        QFETCH(QByteArray, repository);
        QFETCH(int, deleteStatus);
        QFETCH(bool, deleted);
        QFETCH(QString, told);
        FakeHttpServer server;
        // Points the GitHub address at the local server before the objects are created, so the
        // requests below go there.
        Endpoints::set(QStringLiteral("githubApiBase"), server.baseUrl());
        // The signed-in account, against which the repository's owner is checked.
        server.on("GET", "/user", FakeHttpServer::json(200, R"({"login":"sam"})"));
        server.on("GET", "/repos/sam/site", FakeHttpServer::json(200, repository));
        server.on("DELETE", "/repos/sam/site", FakeHttpServer::json(deleteStatus, R"({"message":"Must have admin rights to Repository."})"));
        Fixture f;
        // Stands for being signed in; the fake server gives its answers whatever the token is.
        f.context().settings->setGithubToken(QStringLiteral("tok"));
        const Project p = f.add(QStringLiteral("Site"), [](Project& p) {
            p.isForked = true;
            p.forkedFromOwner = QStringLiteral("ana");
            p.remoteURL = QStringLiteral("https://github.com/sam/site.git");
        });
        SidebarView& s = f.show();
        s.show();
        QSignalSpy finished(&s, &SidebarView::forkRemovalFinished);
        // Called directly, skipping the two questions, which removeDialogs() covers.
        s.removeEverywhere(p);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), deleted);
        QCOMPARE(f.store().project(p.id).has_value(), !deleted);
        bool sentDelete = false;
        for (const auto& request : server.requests())
            sentDelete = sentDelete || request.method == "DELETE";
        // True for the successful deletion and for the refused one (403). In the other three rows
        // the status is 204 and nothing is deleted, so no DELETE may have been sent at all.
        QCOMPARE(sentDelete, deleted || deleteStatus != 204);
        if (!deleted) {
            const DialogSeen seen = answer(s, QStringLiteral("OK"));
            QCOMPARE(seen.title, QStringLiteral("Couldn’t remove the GitHub copy"));
            if (told != "*")
                QCOMPARE(seen.message, told);
            else
                QVERIFY(!seen.message.isEmpty());
        }
        Endpoints::set(QStringLiteral("githubApiBase"), QString());
    }

    void deleteGroupDialog()
    {
        Fixture f;
        const ProjectGroup work = makeGroup(QStringLiteral("Work"), 1);
        f.store().setGroups({work});
        f.add(QStringLiteral("Site"), [&](Project& p) { p.groupId = work.id; });
        SidebarView& s = f.show();
        s.show();
        // Asked twice: the first time cancelled, to show that nothing changes, the second time
        // confirmed.
        s.askToDeleteGroup(work);
        const DialogSeen cancel = answer(s, QStringLiteral("Cancel"));
        QCOMPARE(cancel.title, QStringLiteral("Delete Group?"));
        QCOMPARE(cancel.message, QStringLiteral("Projects in \"Work\" will be ungrouped. No files will be deleted."));
        QCOMPARE(cancel.buttons, sorted({"Delete", "Cancel"}));
        QVERIFY(!s.groupToDelete());
        // The group is still stored after the cancel.
        QCOMPARE(f.store().groups().size(), 1);
        s.askToDeleteGroup(work);
        answer(s, QStringLiteral("Delete"));
        QVERIFY(f.store().groups().isEmpty());
        // The last group gone, the list is flat again with the project kept.
        QCOMPARE(s.listEntries(), QStringList({"project:Site"}));
    }

    // A missing folder: the dialog, finding the folder (which must be a repository, and asks when its cloud
    // address differs), and removing the project.
    void folderNotFound_data()
    {
        // The two "other-origin" values share a beginning and differ in their ending; the test
        // chooses by both parts.
        QTest::addColumn<QString>("chosen"); // "cancel", "plain-folder", "same", "other-origin-yes", "other-origin-no"
        QTest::addColumn<bool>("relocated");
        QTest::newRow("panel cancelled") << "cancel" << false;
        QTest::newRow("not a repository") << "plain-folder" << false;
        QTest::newRow("same cloud copy") << "same" << true;
        QTest::newRow("another cloud copy, confirmed") << "other-origin-yes" << true;
        QTest::newRow("another cloud copy, declined") << "other-origin-no" << false;
    }
    void folderNotFound()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, relocated);
        Fixture f;
        GitFixture moved;
        // Made with false, this one serves as the folder that is not a repository.
        GitFixture plain(false);
        // The project records sam/site. The "other" rows give the found folder a different
        // address, which brings up the extra question.
        moved.addRemote(QStringLiteral("origin"), chosen.startsWith("other") ? QStringLiteral("https://github.com/sam/other.git")
                                                                              : QStringLiteral("https://github.com/sam/site.git"));
        auto panels = std::make_shared<ScriptedPanels>();
        if (chosen != "cancel")
            panels->folder = chosen == "plain-folder" ? plain.path() : moved.path();
        FolderPanels::setInstance(panels);
        const Project p = f.add(QStringLiteral("Site"), [&](Project& p) {
            // A folder that does not exist, so the project is broken from the start and a click on
            // it opens the dialog.
            p.path = moved.path() + "/gone";
            p.remoteURL = QStringLiteral("https://github.com/sam/site.git");
        });
        SidebarView& s = f.show();
        s.show();
        QTest::mouseClick(s.projectItem(p.id), Qt::LeftButton);
        // Made while the dialog is still waiting, so before "Find Folder" can start the search.
        QSignalSpy finished(&s, &SidebarView::relocationFinished);
        const DialogSeen seen = answer(s, QStringLiteral("Find Folder"));
        QCOMPARE(seen.title, QStringLiteral("Project folder not found"));
        QCOMPARE(seen.message, QStringLiteral("The folder for \"Site\" has been moved or deleted. You can find the new "
                                              "location or remove it from VimboKelve."));
        QCOMPARE(seen.buttons, sorted({"Find Folder", "Remove from VimboKelve", "Cancel"}));
        QVERIFY(!s.brokenProject());
        // The comparison of addresses runs in the background, so the question is waited for, with
        // its title telling it apart from other dialogs.
        if (chosen.startsWith("other")) {
            QTRY_VERIFY_WITH_TIMEOUT(s.dialog() != nullptr && s.dialog()->text() == QStringLiteral("Use this folder?"),
                                     TestSupport::gitWaitMs);
            answer(s, chosen.endsWith("yes") ? QStringLiteral("Use Folder") : QStringLiteral("Cancel"));
        }
        // Reported once for each way it can end, a cancelled panel and a declined question
        // included, so one wait serves all rows.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, TestSupport::gitWaitMs);
        QCOMPARE(finished.at(0).at(0).toBool(), relocated);
        // A refused or cancelled search must leave the old, missing path in place.
        QCOMPARE(f.store().project(p.id)->path, relocated ? moved.path() : moved.path() + "/gone");
        // This row also brings up a notice, which has to be closed before the first dialog can be
        // asked for again below.
        if (chosen == "plain-folder")
            QCOMPARE(answer(s, QStringLiteral("OK")).title, QStringLiteral("Not a project folder"));
        QCOMPARE(panels->folderTitle, QStringLiteral("Find \"Site\" folder"));

        // The project is still broken, so a second click opens the same dialog again. Its remove
        // button takes the project out with no further question.
        if (!relocated) {
            QTest::mouseClick(s.projectItem(p.id), Qt::LeftButton);
            answer(s, QStringLiteral("Remove from VimboKelve"));
            QVERIFY(!f.store().project(p.id));
        }
    }

    // The entry row for a new group: below the list, focused, trimmed name, blank or Escape makes nothing.
    void newGroupEntry_data()
    {
        // Typed into an empty field, so there is nothing to select first.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("name with spaces") << " Clients  " << false << QStringList{"Old", "Clients"};
        QTest::newRow("spaces only") << "   " << false << QStringList{"Old"};
        QTest::newRow("escape") << "Clients" << true << QStringList{"Old"};
    }
    void newGroupEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        QFETCH(QStringList, groups);
        Fixture f;
        // Sort order 4 and not 1, so the check at the end tells "highest plus one" from "number of
        // groups plus one".
        f.store().setGroups({makeGroup(QStringLiteral("Old"), 4)});
        f.add(QStringLiteral("Site"));
        SidebarView& s = f.show();
        s.show();
        // Keyboard focus needs a window that is really on screen, and the focus is checked below.
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // Triggers the action itself and so does not depend on opening the "+" menu.
        s.findChild<QAction*>(QStringLiteral("newGroup"))->trigger();
        QVERIFY(s.isCreatingGroup());
        auto* entry = s.findChild<QWidget*>(QStringLiteral("newGroupEntry"));
        QVERIFY(entry->isVisible());
        QVERIFY(entry->y() > s.findChild<QScrollArea*>(QStringLiteral("projectScroll"))->y());
        auto* field = entry->findChild<InlineRenameField*>();
        QVERIFY(field->field()->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(field->field()->hasFocus(), TestSupport::gitWaitMs);
        QTest::keyClicks(field->field(), typed);
        // The expectation uses the same trimming of spaces and tabs, so the button is enabled
        // exactly when a name would be left.
        QCOMPARE(field->commitButton()->isEnabled(), !trimSpacesAndTabs(typed).isEmpty());
        QTest::keyClick(field->field(), escape ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY(!s.isCreatingGroup());
        QVERIFY(!entry->isVisible());
        QStringList names;
        for (const ProjectGroup& g : f.store().groups())
            names.append(g.name);
        QCOMPARE(names, groups);
        // Just the row that makes a group has two names: Old has 4, so Clients gets 5.
        if (groups.size() == 2)
            QCOMPARE(f.store().groups().last().sortOrder, 5);
    }

    // Dragging the third of five projects, as the targets see it; afterwards the order is numbered 1 to 5.
    void dragOrders_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("intoGroup");
        // Where the project lands depends on the direction. Moving down it goes after the row it
        // is over, so P3 ends behind P5; moving up it goes before it, so P3 ends ahead of P1.
        QTest::newRow("down over the last row") << "row:P5" << QStringList{"P1", "P2", "P4", "P5", "P3"} << false;
        QTest::newRow("up over the first row") << "row:P1" << QStringList{"P3", "P1", "P2", "P4", "P5"} << false;
        // Dropping a row on itself is accepted but changes nothing, and the sort numbers stay
        // untouched too.
        QTest::newRow("over its own row") << "row:P3" << QStringList{"P1", "P2", "P3", "P4", "P5"} << false;
        QTest::newRow("onto a group header") << "group" << QStringList{"P1", "P2", "P3", "P4", "P5"} << true;
        QTest::newRow("cancelled over a header") << "cancel" << QStringList{"P1", "P2", "P3", "P4", "P5"} << false;
    }
    void dragOrders()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, order);
        QFETCH(bool, intoGroup);
        Fixture f;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHash<QString, QUuid> ids;
        // Kelved one to five minutes ago, so with no sort numbers the starting order is P1 to P5,
        // the latest first.
        for (int i = 1; i <= 5; ++i) {
            const QString name = QStringLiteral("P%1").arg(i);
            ids.insert(name, f.add(name, [&](Project& p) { p.lastKelvedAt = now.addSecs(-60 * i); }).id);
        }
        const ProjectGroup group = makeGroup(QStringLiteral("Later"), 1);
        // The group has to exist even for the row gestures, as the checks at the end look for its
        // header.
        f.store().setGroups({group});
        SidebarView& s = f.show();
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));

        // Starts the drag by a direct call; the events are sent by hand afterwards, so no real
        // mouse drag takes place.
        s.beginDrag(ids["P3"]);
        QVERIFY(s.projectItem(ids["P3"])->isDimmed());
        QVERIFY(!s.projectItem(ids["P1"])->isDimmed());
        QWidget* list = s.listWidget();
        // The drag events go to the list widget, so a row's centre has to be expressed in the
        // list's coordinates.
        const auto at = [&](QWidget* w) { return w->mapTo(list, w->rect().center()); };
        auto* mime = new QMimeData();
        // The id is sent in capitals and without braces, so it has to be read as an id and not
        // compared as text.
        mime->setText(ids["P3"].toString(QUuid::WithoutBraces).toUpper());
        // Returns whether a drop was accepted; for the other events the result is simply true. The
        // events only point to the mime data, so it must stay alive through all calls.
        const auto send = [&](QEvent::Type type, QPoint pos) {
            if (type == QEvent::Drop) {
                QDropEvent drop(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(list, &drop);
                return drop.isAccepted();
            }
            QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            // The cast gives both branches one common type, QEvent pointer; just the chosen event
            // is sent.
            QApplication::sendEvent(list, type == QEvent::DragEnter ? static_cast<QEvent*>(&enter) : &move);
            return true;
        };
        // The name follows the four characters of "row:", so "row:P5" gives P5.
        if (gesture.startsWith("row:")) {
            send(QEvent::DragEnter, at(s.projectItem(ids[gesture.mid(4)])));
            // The position is worked out again for the drop, because entering the row may already
            // have moved the rows.
            QVERIFY(send(QEvent::Drop, at(s.projectItem(ids[gesture.mid(4)]))));
        } else {
            send(QEvent::DragEnter, at(s.findChild<GroupHeader*>()));
            // Entering the header alone must mark it as the target, before anything is dropped.
            QCOMPARE(s.dropTargetGroupId(), std::optional<QUuid>(group.id));
            QVERIFY(s.findChild<GroupHeader*>()->isDropTarget());
            if (gesture == "group")
                QVERIFY(send(QEvent::Drop, at(s.findChild<GroupHeader*>())));
            else
                s.dragEnded();
        }
        // The drop can rebuild the list; clearing the old widgets makes sure the header and rows
        // checked next are the current ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Nothing is left of the drag, and a later text drag from elsewhere is not taken for it.
        QVERIFY(!s.draggedProjectId());
        QVERIFY(!s.dropTargetGroupId());
        QVERIFY(!s.findChild<GroupHeader*>()->isDropTarget());
        // A row that is not in the list has no state to check, hence the test for null first.
        QVERIFY(!s.projectItem(ids["P3"]) || !s.projectItem(ids["P3"])->isDimmed());
        QCOMPARE(f.store().project(ids["P3"])->groupId.has_value(), intoGroup);
        // The same mime data as before but with no drag begun, as if the text came from elsewhere:
        // the drop must be refused, and the project's group must stay as it was.
        QVERIFY(!send(QEvent::Drop, at(s.findChild<GroupHeader*>())));
        QCOMPARE(f.store().project(ids["P3"])->groupId.has_value(), intoGroup);

        // The store returns its own order, so the copy is sorted with the store's rule before the
        // names are compared.
        QList<Project> shown = f.store().projects();
        f.store().sortProjects(shown);
        QStringList names;
        QList<qint64> orders;
        for (const Project& p : shown) {
            names.append(p.name);
            orders.append(p.sortOrder);
        }
        QCOMPARE(names, order);
        // True for the two gestures that change the order. These number all five projects from 1;
        // in the other rows the numbers stay 0, so merely dragging does not replace the order by
        // time.
        const bool moved = order != QStringList{"P1", "P2", "P3", "P4", "P5"};
        const QList<qint64> numbered{1, 2, 3, 4, 5};
        const QList<qint64> untouched{0, 0, 0, 0, 0};
        QCOMPARE(orders, moved ? numbered : untouched);
        // The drag events do not take ownership of the mime data, so it is deleted here, after the
        // last use.
        delete mime;
    }
};

// The include after this line is needed because classes with Q_OBJECT are defined in this source
// file, so their generated code has to be compiled together with it.
VK_WIDGET_TEST_MAIN(SidebarTest)
#include "test_sidebar.moc"
