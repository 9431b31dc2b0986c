#include "support/WidgetTestMain.h"
#include "SidebarProjects.h"
#include "app/ProjectSidebarItem.h"
#include "app/SidebarEditionList.h"
#include "app/SidebarView.h"
#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include "design/Alert.h"
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

// Two projects in real repositories and the sidebar over them. "Shop" holds, when asked, three Editions beside its
// main line, each changing notes.txt: "Old Shop" (archived), "Spring Sale" (live) and "Next" (in progress), with
// tips one day apart in that order. "Blog" has only its main line.
struct Fixture {
    GitFixture repo;
    GitFixture otherRepo;
    std::unique_ptr<AppObjects> objects = std::make_unique<AppObjects>();
    std::unique_ptr<SidebarView> sidebar;
    Project shop;
    Project blog;

    explicit Fixture(bool withEditions = true)
    {
        commitOn(repo, QStringLiteral("main"), 1);
        if (withEditions) {
            addEdition(QStringLiteral("release/old"), QStringLiteral("Old Shop"), QStringLiteral("archived"), 2);
            addEdition(QStringLiteral("release/spring"), QStringLiteral("Spring Sale"), QStringLiteral("live"), 3);
            addEdition(QStringLiteral("release/next"), QStringLiteral("Next"), QStringLiteral("in_progress"), 4);
            repo.switchTo(QStringLiteral("main"));
        }
        commitOn(otherRepo, QStringLiteral("main"), 1);
        shop = makeProject(QStringLiteral("Shop"), repo.path());
        blog = makeProject(QStringLiteral("Blog"), otherRepo.path());
        store().setGroups({});
        store().setProjects({shop, blog});
    }
    ~Fixture() { sidebar.reset(); }

    static void commitOn(GitFixture& fixture, const QString& content, int day)
    {
        fixture.write(QStringLiteral("notes.txt"), content.toUtf8() + '\n');
        fixture.sh(QStringLiteral("git add -A && GIT_AUTHOR_DATE=2024-03-0%1T10:00:00Z "
                                  "GIT_COMMITTER_DATE=2024-03-0%1T10:00:00Z git commit -q -m '%2'")
                       .arg(day)
                       .arg(content));
    }
    void addEdition(const QString& branch, const QString& name, const QString& status, int day)
    {
        repo.switchTo(QStringLiteral("main"));
        repo.switchToNew(branch);
        commitOn(repo, name, day);
        repo.git({QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".description"), name});
        repo.git({QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".vimboStatus"), status});
    }

    AppContext& context() { return objects->context(); }
    ProjectStore& store() { return *context().projectStore; }
    NavigationState& navigation() { return *context().navigation; }
    FolderWatcher& watcher() { return *context().folderWatcher; }

    SidebarView& show()
    {
        sidebar = std::make_unique<SidebarView>(context(), 280);
        sidebar->resize(280, 700);
        sidebar->show();
        if (!QTest::qWaitForWindowExposed(sidebar.get()))
            QTest::qFail("sidebar not exposed", __FILE__, __LINE__);
        return *sidebar;
    }
    // Opens a project as the window does: shown, its folder watched and read.
    void open(const Project& project)
    {
        navigation().navigate(NavigationDestination::project(project.id));
        watcher().startWatching(project.path);
        QCoro::waitFor(watcher().refreshAll());
    }
};

QStringList shownRows(SidebarView& s, const QUuid& projectId)
{
    QStringList names;
    SidebarEditionList* list = s.editionList(projectId);
    if (list == nullptr || list->isHidden())
        return names;
    for (EditionRow* row : list->rows())
        names.append(row->edition().displayName);
    return names;
}

QString currentRow(SidebarView& s, const QUuid& projectId)
{
    if (SidebarEditionList* list = s.editionList(projectId)) {
        for (EditionRow* row : list->rows()) {
            if (row->edition().isCurrent)
                return row->edition().displayName;
        }
    }
    return {};
}

EditionRow* rowNamed(SidebarView& s, const QUuid& projectId, const QString& name)
{
    if (SidebarEditionList* list = s.editionList(projectId)) {
        for (EditionRow* row : list->rows()) {
            if (row->edition().displayName == name)
                return row;
        }
    }
    return nullptr;
}

// "name symbol opacity", then "current" or "hand" (a row with the pointing hand of its own).
QString describe(const EditionRow* row)
{
    const bool hand = row->testAttribute(Qt::WA_SetCursor) && row->cursor().shape() == Qt::PointingHandCursor;
    return QStringLiteral("%1 %2 %3%4%5")
        .arg(row->text(), row->symbol(), QString::number(row->opacity()),
             row->edition().isCurrent ? QStringLiteral(" current") : QString(), hand ? QStringLiteral(" hand") : QString());
}

} // namespace

class SidebarEditionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    // The list stands under the open project's row only, and only when its folder has two or more Editions.
    void shownUnderOpenProject_data()
    {
        QTest::addColumn<bool>("withEditions");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"Next", "main", "Spring Sale", "Old Shop"};
        QTest::newRow("open, four Editions") << true << "" << all;
        QTest::newRow("open, main line only") << false << "" << QStringList();
        QTest::newRow("dashboard shown") << true << "dashboard" << QStringList();
        QTest::newRow("renamed") << true << "rename" << QStringList();
        QTest::newRow("renaming ended") << true << "rename,cancel" << all;
        QTest::newRow("back from the dashboard") << true << "dashboard,back" << all;
    }
    void shownUnderOpenProject()
    {
        QFETCH(bool, withEditions);
        QFETCH(QString, then);
        QFETCH(QStringList, rows);
        Fixture f(withEditions);
        SidebarView& s = f.show();
        f.open(f.shop);
        for (const QString& step : then.split(u',', Qt::SkipEmptyParts)) {
            if (step == "dashboard")
                f.navigation().navigate(NavigationDestination::dashboard());
            else if (step == "back")
                f.navigation().navigate(NavigationDestination::project(f.shop.id));
            else if (step == "rename")
                s.startProjectRename(f.shop.id);
            else if (step == "cancel")
                s.cancelProjectRename();
        }
        QCOMPARE(shownRows(s, f.shop.id), rows);
        QCOMPARE(shownRows(s, f.blog.id), QStringList());
    }

    // Archived Editions come last and dimmed, also when current; the current one is tinted and has no hand.
    void rowLook_data()
    {
        QTest::addColumn<QString>("checkedOut");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("main line current")
            << "main"
            << QStringList{"Next hammer.fill 1 hand", "Main version hammer.fill 1 current",
                           "Spring Sale checkmark.seal.fill 1 hand", "Old Shop archivebox.fill 0.55 hand"};
        // A main line called "master" reads the same.
        QTest::newRow("master line current")
            << "master"
            << QStringList{"Next hammer.fill 1 hand", "Main version hammer.fill 1 current",
                           "Spring Sale checkmark.seal.fill 1 hand", "Old Shop archivebox.fill 0.55 hand"};
        QTest::newRow("archived Edition current")
            << "release/old"
            << QStringList{"Next hammer.fill 1 hand", "Main version hammer.fill 1 hand",
                           "Spring Sale checkmark.seal.fill 1 hand", "Old Shop archivebox.fill 0.55 current"};
    }
    void rowLook()
    {
        QFETCH(QString, checkedOut);
        QFETCH(QStringList, rows);
        Fixture f;
        if (checkedOut == QLatin1String("master"))
            f.repo.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("main"), QStringLiteral("master")});
        f.repo.switchTo(checkedOut);
        SidebarView& s = f.show();
        f.open(f.shop);
        QStringList seen;
        QColor tinted;
        QColor plain;
        for (EditionRow* row : s.editionList(f.shop.id)->rows()) {
            seen.append(describe(row));
            const QColor corner = row->grab().toImage().pixelColor(2, row->height() / 2);
            (row->edition().isCurrent ? tinted : plain) = corner;
        }
        QCOMPARE(seen, rows);
        QVERIFY2(tinted != plain, "the current Edition's row is not tinted");
    }

    // Rows stand 10 points in from the project's own tile, 22 inside a group section.
    void indent_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<int>("inset");
        QTest::newRow("ungrouped") << false << 10;
        QTest::newRow("in a group") << true << 22;
    }
    void indent()
    {
        QFETCH(bool, grouped);
        QFETCH(int, inset);
        Fixture f;
        if (grouped) {
            const ProjectGroup group{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
            f.store().setGroups({group});
            f.store().setGroup(f.shop.id, group.id);
        }
        SidebarView& s = f.show();
        f.open(f.shop);
        SidebarEditionList* list = s.editionList(f.shop.id);
        QVERIFY(list != nullptr && !list->isHidden());
        QWidget* projectRow = list->parentWidget();
        const int tileX = s.projectItem(f.shop.id)->mapTo(projectRow, QPoint()).x();
        QCOMPARE(tileX, grouped ? 12 : 0);
        for (EditionRow* row : list->rows())
            QCOMPARE(row->mapTo(projectRow, QPoint()).x() - tileX, inset);
    }

    // A click switches the folder inside a pause of the watcher, which ends whether git agreed or not; a switch
    // that worked reloads the list, one that failed says why.
    void switchEdition_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("endBranch");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("main line to a live Edition") << "main" << "Spring Sale" << "" << "release/spring" << "";
        QTest::newRow("archived Edition to main line") << "release/old" << "main" << "" << "main" << "";
        QTest::newRow("unsaved change in the way")
            << "main" << "Spring Sale" << "change" << "main"
            << QStringLiteral("Your unsaved changes to “notes.txt” would be replaced.");
        QTest::newRow("Edition deleted meanwhile") << "main" << "Next" << "delete" << "main"
                                                   << QStringLiteral("That isn’t in your project any more.");
        // Beside the person's own untracked file, the Edition adds dir/new.txt and edition.txt and changes
        // notes.txt, written in that order; git is stopped as it writes one of them.
        const QString stopped = QStringLiteral("Git was stopped before it could finish.");
        QTest::newRow("stopped at its first write") << "main" << "Spring Sale" << "stop 1" << "main" << stopped;
        QTest::newRow("stopped at its second write") << "main" << "Spring Sale" << "stop 2" << "main" << stopped;
        QTest::newRow("stopped at its third write") << "main" << "Spring Sale" << "stop 3" << "main" << stopped;
        QTest::newRow("untracked file the Edition also has")
            << "main" << "Spring Sale" << "untracked" << "main" << QStringLiteral("“edition.txt” would be replaced");
    }
    void switchEdition()
    {
        QFETCH(QString, start);
        QFETCH(QString, clicked);
        QFETCH(QString, breakage);
        QFETCH(QString, endBranch);
        QFETCH(QString, sentence);
        Fixture f;
        f.repo.switchTo(start);
        if (breakage == "change")
            f.repo.write(QStringLiteral("notes.txt"), "not kelved yet\n");
        if (breakage.startsWith("stop") || breakage == "untracked") {
            f.repo.switchTo(QStringLiteral("release/spring"));
            f.repo.write(QStringLiteral("edition.txt"), "the sale's page\n");
            f.repo.write(QStringLiteral("dir/new.txt"), "the sale's new file\n");
            f.repo.commit(QStringLiteral("More for the sale"));
            f.repo.switchTo(start);
            f.repo.write(QStringLiteral("mine.txt"), "my own notes\n");
        }
        if (breakage == "untracked")
            f.repo.write(QStringLiteral("edition.txt"), "my own page\n");
        if (breakage.startsWith("stop"))
            f.repo.killGitAtWrite(" switch ", breakage.mid(5).toInt());
        const QMap<QString, QByteArray> filesBefore = f.repo.files();
        const QString statusBefore = f.repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
        SidebarView& s = f.show();
        f.open(f.shop);
        const QString startName = currentRow(s, f.shop.id);

        // Each change of the pause, with the branch the folder was on at that moment.
        QStringList pauses;
        QObject::connect(&f.watcher(), &FolderWatcher::isPausedChanged, &f.watcher(), [&] {
            pauses.append((f.watcher().isPaused() ? QStringLiteral("paused on ") : QStringLiteral("resumed on ")) +
                          f.repo.currentBranch());
        });
        QSignalSpy finished(&s, &SidebarView::editionSwitchFinished);
        // Whether a full reload is under way as the switch ends.
        QTRY_COMPARE_WITH_TIMEOUT(reloadsInFlight(), 0, TestSupport::gitWaitMs);
        std::optional<bool> reloading;
        QObject::connect(&s, &SidebarView::editionSwitchFinished, &s, [&] { reloading = reloadsInFlight() > 0; });
        QPointer<EditionRow> row = rowNamed(s, f.shop.id, clicked);
        QVERIFY(row);
        if (breakage == "delete")
            f.repo.git({QStringLiteral("branch"), QStringLiteral("-D"), row->edition().branchName});
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, TestSupport::gitWaitMs);

        const bool switched = sentence.isEmpty();
        QCOMPARE(finished.at(0).at(0).toBool(), switched);
        QCOMPARE(pauses, QStringList({"paused on " + start, "resumed on " + endBranch}));
        QCOMPARE(reloading, std::optional(switched));
        QVERIFY(!f.watcher().isPaused());
        QCOMPARE(f.repo.currentBranch(), endBranch);
        if (switched) {
            QVERIFY(s.dialog() == nullptr);
            QTRY_COMPARE_WITH_TIMEOUT(currentRow(s, f.shop.id), clicked, TestSupport::gitWaitMs);
        } else {
            QVERIFY(s.dialog() != nullptr);
            QCOMPARE(s.dialog()->text(), QStringLiteral("Couldn’t switch to \"") + clicked + QStringLiteral("\""));
            QVERIFY2(s.dialog()->informativeText().contains(sentence), qPrintable(s.dialog()->informativeText()));
            // It says where the project stands, and that is where the folder is: not a byte added or lost.
            QVERIFY2(s.dialog()->informativeText().endsWith(stillOnSentence.arg(startName)),
                     qPrintable(s.dialog()->informativeText()));
            QCOMPARE(f.repo.files(), filesBefore);
            QCOMPARE(f.repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), statusBefore);
            QVERIFY(s.dialog()->isVisible());
            QCOMPARE(currentRow(s, f.shop.id), startName);
        }
    }

    // The row of the Edition in the folder is no switch: no pause, no dialog.
    void currentEditionIsNoSwitch()
    {
        Fixture f;
        SidebarView& s = f.show();
        f.open(f.shop);
        QSignalSpy paused(&f.watcher(), &FolderWatcher::isPausedChanged);
        QSignalSpy finished(&s, &SidebarView::editionSwitchFinished);
        QTest::mouseClick(rowNamed(s, f.shop.id, QStringLiteral("main")), Qt::LeftButton);
        QVERIFY(TestSupport::waitUntilGitIsIdle()); // whatever the click started has come back
        QVERIFY(paused.isEmpty());
        QVERIFY(finished.isEmpty());
        QVERIFY(s.dialog() == nullptr);
        QCOMPARE(f.repo.currentBranch(), QStringLiteral("main"));
    }
};

VK_WIDGET_TEST_MAIN(SidebarEditionsTest)
#include "test_sidebar_editions.moc"
