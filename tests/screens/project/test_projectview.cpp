#include "support/WidgetTestMain.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/StoredSettings.h"
#include "services/HttpClient.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "ScreenFixture.h"

#include "design/ChipButton.h"
#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "design/StyledButton.h"
#include "design/StatusPill.h"
#include "git/GitSetup.h"
#include "git/GitSnapshot.h"
#include "git/GitTeammates.h"
#include "monitoring/FolderWatcher.h"
#include "platform/Endpoints.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/project/ProjectView.h"
#include "screens/project/TimelineView.h"
#include "screens/project/VersionSwitcherPill.h"
#include "design/Palette.h"
#include "support/UrlCatcher.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Look)

namespace {

// The menu's items as shown: "* " marks the current version, "(off) " a disabled item, "--" a divider.
QStringList itemsOf(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("--");
            continue;
        }
        QString text = action->text();
        if (action->property("current").toBool())
            text.prepend(QStringLiteral("* "));
        if (!action->isEnabled())
            text.prepend(QStringLiteral("(off) "));
        items << text;
    }
    return items;
}

QAction* itemNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QList<GitService::BranchTip> branches(const QStringList& names)
{
    QList<GitService::BranchTip> list;
    for (const QString& name : names)
        list.append({name, QStringLiteral("abc1234")});
    return list;
}

TeammateCopy copyOf(const QString& branch, const QString& display, const QString& author)
{
    TeammateCopy copy;
    copy.id = copy.branchName = branch;
    copy.displayName = display;
    copy.authorName = author;
    return copy;
}

} // namespace

class TestProjectView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // Every sheet the requests name, standing in for the real ones in these tests.
        plainSheetNames() = {ProjectSheet::kelveIt, ProjectSheet::backup, ProjectSheet::repoDetails,
                             ProjectSheet::whatChanged};
    }

    // A request a case started ends before the next case looks for requests in flight.
    void init() { TestSupport::clearStoredSettings(); }
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(Http::requestsInFlight(), 0, TestSupport::gitWaitMs); }

    void cloudLink_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("opens"); // empty: no link
        QTest::addColumn<QString>("label");
        const QString none;
        QTest::newRow("GitHub, .git dropped") << "https://github.com/sam/garden.git" << "https://github.com/sam/garden"
                                              << "GitHub";
        QTest::newRow("without .git") << "https://github.com/sam/garden" << "https://github.com/sam/garden" << "GitHub";
        QTest::newRow(".git only at the end") << "https://github.com/sam/my.github.io"
                                              << "https://github.com/sam/my.github.io" << "GitHub";
        QTest::newRow("Bitbucket") << "https://bitbucket.org/team/site.git" << "https://bitbucket.org/team/site"
                                   << "Bitbucket";
        QTest::newRow("another host") << "https://git.example.org/a/b.git" << "https://git.example.org/a/b" << "Open";
        QTest::newRow("host only in the path") << "https://evil.example/github.com/a"
                                               << "https://evil.example/github.com/a" << "Open";
        QTest::newRow("scp-style") << "git@github.com:sam/garden.git" << "https://github.com/sam/garden" << "GitHub";
        QTest::newRow("user name") << "https://sam@github.com/sam/garden.git" << none << none;
        QTest::newRow("user and password") << "https://sam:secret@github.com/sam/garden" << none << none;
        QTest::newRow("ssh scheme") << "ssh://git@github.com/sam/garden.git" << none << none;
        QTest::newRow("file") << "file:///home/sam/garden" << none << none;
        QTest::newRow("script") << "javascript:alert(1)" << none << none;
        QTest::newRow("no host") << "https:///sam/garden" << none << none;
        QTest::newRow("plain words") << "my garden" << none << none;
    }

    void cloudLink()
    {
        QFETCH(QString, remote);
        QFETCH(QString, opens);
        QFETCH(QString, label);
        const auto link = ProjectHeader::cloudLink(remote);
        QCOMPARE(link.has_value(), !opens.isEmpty());
        if (link) {
            QCOMPARE(link->url.toString(), opens);
            QCOMPARE(link->label, label);
        }
        QVERIFY(!ProjectHeader::cloudLink(std::nullopt));
    }

    void cloudLinkOpensThePage()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"));
        screen.show();
        UrlCatcher catcher({QStringLiteral("https"), QStringLiteral("file")});
        auto* link = screen.find<ChipButton>("cloudLink");
        QVERIFY(link && link->isVisible());
        QCOMPARE(link->text(), QStringLiteral("GitHub"));
        link->click();
        screen.find<ChipButton>("showInFileManager")->click();
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/sam/garden")),
                                      QUrl::fromLocalFile(repo.path())}));
    }

    // The screen of real repositories in each state.
    void screenStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("statusPill"); // empty: none
        QTest::addColumn<bool>("kelveEnabled");
        QTest::addColumn<QString>("versionPill"); // empty: hidden
        QTest::addColumn<bool>("pausedWork");
        QTest::addColumn<bool>("inMerge");
        QTest::newRow("no commits") << "empty" << "All kelved" << false << "" << false << false;
        QTest::newRow("no commits, a new file") << "new file" << "" << true << "" << false << false;
        QTest::newRow("commits, clean") << "commits" << "All kelved" << false << "" << false << false;
        QTest::newRow("commits, changed") << "changed" << "" << true << "" << false << false;
        QTest::newRow("old version") << "detached" << "Viewing an old version" << true << "Old version" << false
                                     << false;
        QTest::newRow("merge") << "merge" << "" << true << "Main version" << false << true;
        QTest::newRow("paused work") << "paused" << "All kelved" << false << "" << true << false;
    }

    void screenStates()
    {
        QFETCH(QString, state);
        QFETCH(QString, statusPill);
        QFETCH(bool, kelveEnabled);
        QFETCH(QString, versionPill);
        QFETCH(bool, pausedWork);
        QFETCH(bool, inMerge);

        GitFixture repo;
        if (state == QLatin1String("new file")) {
            repo.write(QStringLiteral("notes.txt"), "one\n");
        } else if (state != QLatin1String("empty")) {
            const QString first = repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
            repo.commitFile(QStringLiteral("notes.txt"), "two\n", QStringLiteral("Second"));
            if (state == QLatin1String("changed"))
                repo.write(QStringLiteral("notes.txt"), "three\n");
            if (state == QLatin1String("detached")) {
                repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), first});
                repo.write(QStringLiteral("notes.txt"), "changed while old\n");
            }
            if (state == QLatin1String("merge"))
                repo.makeConflict();
            if (state == QLatin1String("paused")) {
                repo.write(QStringLiteral("notes.txt"), "set aside\n");
                repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                          QString::fromUtf16(GitService::kAutoStashMarker)});
            }
        }
        Screen screen(repo.path());
        screen.show();
        if (pausedWork)
            QTRY_VERIFY_WITH_TIMEOUT(screen.watcher()->hasStashedWork(), TestSupport::gitWaitMs);
        QCOMPARE(screen.watcher()->hasStashedWork(), pausedWork);
        QCOMPARE(screen.watcher()->isInConflictState(), inMerge);

        auto* pill = screen.find<StatusPill>("statusPill");
        QCOMPARE(pill ? pill->text() : QString(), statusPill);
        QCOMPARE(screen.find<StyledButton>("kelveItButton")->isEnabled(), kelveEnabled);
        auto* switcher = screen.header()->versionSwitcher();
        QCOMPARE(switcher->isVisible() ? switcher->label() : QString(), versionPill);
        QCOMPARE(screen.find<QLabel>("projectName")->text(), QStringLiteral("Garden Planner"));
        QVERIFY(!screen.find<ChipButton>("cloudLink")->isVisible());
        QVERIFY(screen.view->actionError().isEmpty());
    }

    void moreMenu_data()
    {
        QTest::addColumn<bool>("github");
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<int>("backedUp"); // minutes from the last kelve; 999: never
        QTest::addColumn<int>("published");
        QTest::addColumn<bool>("kelved");
        QTest::addColumn<QStringList>("items");
        const QString invite = QStringLiteral("Invite people");
        QTest::newRow("nothing connected") << false << false << false << 999 << 999 << true
                                           << QStringList{"Share to the cloud\u2026", "Publish to the web"};
        QTest::newRow("shared after the last kelve")
            << true << true << true << 5 << 5 << true
            << QStringList{"Shared \u2014 share again", "Published \u2014 publish again", "--", invite};
        QTest::newRow("kelved since")
            << true << true << true << -5 << -5 << true
            << QStringList{"Share to the cloud", "Publish updates", "--", invite};
        QTest::newRow("never kelved") << true << true << true << 5 << 5 << false
                                      << QStringList{"Share to the cloud", "Publish updates", "--", invite};
        QTest::newRow("not connected, shared") << false << false << true << 5 << 5 << true
                                               << QStringList{"Share to the cloud\u2026", "Publish to the web", "--",
                                                              invite};
    }

    void moreMenu()
    {
        QFETCH(bool, github);
        QFETCH(bool, ftp);
        QFETCH(bool, synced);
        QFETCH(int, backedUp);
        QFETCH(int, published);
        QFETCH(bool, kelved);
        QFETCH(QStringList, items);

        AppSettings settings;
        if (github) {
            settings.setGithubToken(QStringLiteral("token"));
            settings.setGithubUsername(QStringLiteral("sam"));
        }
        if (ftp) {
            settings.setFtpHost(QStringLiteral("ftp.example.org"));
            settings.setFtpUsername(QStringLiteral("sam"));
            settings.setFtpPassword(QStringLiteral("pw"));
        }
        const QDateTime kelve(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        ProjectHeaderState state;
        state.project.name = QStringLiteral("Site");
        state.project.isSynced = synced;
        state.canShare = synced;
        if (kelved)
            state.project.lastKelvedAt = kelve;
        if (backedUp != 999)
            state.project.lastBackedUpAt = kelve.addSecs(60 * backedUp);
        if (published != 999)
            state.project.lastPublishedAt = kelve.addSecs(60 * published);
        ProjectHeaderView header(&settings, nullptr);
        header.setState(state);
        header.rebuildMoreMenu();
        QCOMPARE(itemsOf(header.moreMenu()), items);

        QSignalSpy backup(&header, &ProjectHeaderView::backupRequested);
        QSignalSpy publish(&header, &ProjectHeaderView::publishRequested);
        QSignalSpy share(&header, &ProjectHeaderView::shareRequested);
        for (QAction* action : header.moreMenu()->actions())
            action->trigger();
        QCOMPARE(backup.count(), 1);
        QCOMPARE(publish.count(), 1);
        QCOMPARE(share.count(), synced ? 1 : 0);
    }

    // "More" opens its menu from the keyboard with Return as with Space, as a menu button does.
    void moreOpensWithReturnOrSpace_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void moreOpensWithReturnOrSpace()
    {
        QFETCH(int, key);
        AppSettings settings;
        ProjectHeaderView header(&settings, nullptr);
        ProjectHeaderState state;
        state.project.name = QStringLiteral("Site");
        header.setState(state);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        auto* more = header.findChild<QAbstractButton*>(QStringLiteral("moreButton"));
        QVERIFY(more);
        more->setFocus();
        QTest::keyClick(more, Qt::Key(key));
        QTRY_VERIFY(header.moreMenu()->isVisible());
        header.moreMenu()->close();
    }

    // The status and version pills come and go with the state; the header keeps its height and the name its place.
    void headerHeightWithAndWithoutPills()
    {
        AppSettings settings;
        ProjectHeaderView header(&settings, nullptr);
        header.resize(900, header.sizeHint().height());
        header.show();
        QList<int> heights;
        QList<int> nameTops;
        for (const int pills : {0, 1, 2, 3, 0}) {
            ProjectHeaderState state;
            state.project.name = QStringLiteral("Site");
            state.project.path = QStringLiteral("/tmp/site");
            state.hasChanges = pills != 1 && pills != 3;      // the "all kelved" pill
            state.versions.currentBranch = QStringLiteral("main");
            state.versions.canCheckTeammates = pills >= 2; // the version pill
            header.setState(state);
            header.layout()->activate();
            heights.append(header.sizeHint().height());
            nameTops.append(header.findChild<QLabel*>(QStringLiteral("projectName"))->mapTo(&header, QPoint()).y());
        }
        QCOMPARE(heights, QList<int>(heights.size(), heights.first()));
        QCOMPARE(nameTops, QList<int>(nameTops.size(), nameTops.first()));
    }

    // Tab onto the version pill shows the focus ring round it; the pill without the focus has none.
    void versionSwitcherFocusRing()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QToolButton;
        before->setFocusPolicy(Qt::TabFocus);
        auto* switcher = new VersionSwitcherPill;
        VersionSwitcherState state;
        state.currentBranch = QStringLiteral("main");
        switcher->setState(state);
        layout->addWidget(before);
        layout->addWidget(switcher);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QImage plain = switcher->grab().toImage();
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(switcher->hasFocus());
        const QImage ringed = switcher->grab().toImage();
        const QColor ring = Palette::focusRing.in(switcher);
        const auto distance = [&ring](QColor c) {
            return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue());
        };
        const int x = ringed.width() / 2;
        QVERIFY(distance(ringed.pixelColor(x, 1)) < distance(plain.pixelColor(x, 1)) / 2);
    }

    void versionSwitcher_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("branchNames");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("teammates");
        QTest::addColumn<QString>("pill"); // empty: hidden
        QTest::addColumn<QStringList>("items");
        const QString share = QStringLiteral("Share this version to the cloud");
        const QString check = QStringLiteral("Check for teammates' copies");
        QTest::newRow("only main") << "main" << QStringList{"main"} << false << false << false << "" << QStringList{};
        QTest::newRow("only main, can check")
            << "main" << QStringList{"main"} << true << false << false << "Main version"
            << QStringList{"* Main version", "--", share, check};
        QTest::newRow("main and master") << "master" << QStringList{"master", "main"} << false << false << false
                                         << "Main version" << QStringList{"* Main version", "--", share};
        QTest::newRow("old version") << "" << QStringList{"main"} << false << false << false << "Old version"
                                     << QStringList{"Main version", "--", share};
        QTest::newRow("ideas and Editions")
            << "release/spring-launch"
            << QStringList{"main", "release/spring-launch", "idea/new-home_page", "release/v2", "zeta", "idea/apple",
                           "Banana"}
            << false << false << false << "Spring Launch"
            << QStringList{"Main version", "--", "Apple", "Banana", "New Home Page", "* Spring Launch", "V2", "Zeta",
                           "--", share};
        QTest::newRow("teammates, checking")
            << "main" << QStringList{"main"} << true << true << true << "Main version"
            << QStringList{"* Main version", "--", "(off) Teammates' copies", "Login Page \u2014 by Sam", "Fix Typo",
                           "--", share, "(off) Checking for teammates' copies\u2026"};
    }

    void versionSwitcher()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, branchNames);
        QFETCH(bool, canCheck);
        QFETCH(bool, checking);
        QFETCH(bool, teammates);
        QFETCH(QString, pill);
        QFETCH(QStringList, items);

        VersionSwitcherState state;
        state.currentBranch = current;
        state.branchList = branches(branchNames);
        Edition named;
        named.id = named.branchName = QStringLiteral("release/spring-launch");
        named.displayName = QStringLiteral("Spring Launch");
        Edition unnamed;
        unnamed.id = unnamed.branchName = unnamed.displayName = QStringLiteral("release/v2");
        state.editions = {named, unnamed};
        state.canCheckTeammates = canCheck;
        state.isCheckingTeammates = checking;
        if (teammates)
            state.teammateCopies = {copyOf(QStringLiteral("login-page"), QStringLiteral("Login Page"),
                                           QStringLiteral("Sam")),
                                    copyOf(QStringLiteral("fix-typo"), QStringLiteral("Fix Typo"), QString())};
        QCOMPARE(VersionSwitcher::isVisible(state), !pill.isEmpty());
        if (pill.isEmpty())
            return;
        VersionSwitcherPill switcher;
        switcher.setState(state);
        QCOMPARE(switcher.label(), pill);
        QCOMPARE(switcher.symbol(), VersionSwitcher::isMainBranch(current) ? QStringLiteral("house.fill")
                                                                            : QStringLiteral("square.on.square"));
        switcher.rebuildMenu();
        QCOMPARE(itemsOf(switcher.menu()), items);

        // Choosing the current version does nothing; any other one asks for it by branch name.
        QSignalSpy switches(&switcher, &VersionSwitcherPill::switchRequested);
        QSignalSpy copies(&switcher, &VersionSwitcherPill::makeLocalCopyRequested);
        QStringList expected;
        for (QAction* action : switcher.menu()->actions()) {
            const QString branch = action->data().toString();
            if (branch.isEmpty() || !action->isEnabled())
                continue;
            action->trigger();
            const bool teammate = action->text().contains(QLatin1String("Login")) || action->text() == "Fix Typo";
            if (!teammate && branch != current && !(VersionSwitcher::isMainBranch(branch)
                                                    && VersionSwitcher::isMainBranch(current)))
                expected << branch;
        }
        QStringList asked;
        for (const auto& call : switches)
            asked << call.at(0).toString();
        QCOMPARE(asked, expected);
        QCOMPARE(copies.count(), teammates ? 2 : 0);
    }

    // Switching through the switcher on a real repository: a branch named like a changed file is switched to,
    // and the file keeps its change.
    void switchingVersions()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("draft"), "v1\n", QStringLiteral("First"));
        repo.createBranch(QStringLiteral("draft"));
        repo.createBranch(QStringLiteral("idea/new-home_page"));
        repo.write(QStringLiteral("draft"), "unsaved\n");
        Screen screen(repo.path());
        screen.show();
        auto* switcher = screen.header()->versionSwitcher();
        QVERIFY(switcher->isVisible());
        switcher->rebuildMenu();
        itemNamed(switcher->menu(), QStringLiteral("Draft"))->trigger();
        screen.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("draft"));
        QCOMPARE(repo.read(QStringLiteral("draft")), QByteArray("unsaved\n"));
        QCOMPARE(screen.watcher()->currentBranch(), QStringLiteral("draft"));
        QCOMPARE(switcher->label(), QStringLiteral("Draft"));
        QVERIFY(screen.view->actionError().isEmpty());

        // An idea branch: Keep and Toss replace Try an idea, and Kelve it takes the idea colour.
        switcher->rebuildMenu();
        itemNamed(switcher->menu(), QStringLiteral("New Home Page"))->trigger();
        screen.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home_page"));
        QVERIFY(!screen.find<QWidget>("tryIdeaButton")->isVisible());
        QVERIFY(screen.find<QWidget>("keepButton")->isVisible());
        QCOMPARE(screen.find<StyledButton>("kelveItButton")->buttonStyle(), ButtonStyle::ideaPrimary);

        // A switch git refuses is told, and the pause ends.
        screen.view->switchBranch(QStringLiteral("-f"));
        screen.settle();
        QVERIFY(screen.view->actionError().startsWith(QStringLiteral("Couldn\u2019t switch versions. ")));
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home_page"));
        screen.view->switchBranch(QStringLiteral("nowhere"));
        screen.settle();
        QVERIFY(screen.view->actionError().startsWith(QStringLiteral("Couldn\u2019t switch versions. ")));

        switcher->rebuildMenu();
        itemNamed(switcher->menu(), QStringLiteral("Main version"))->trigger();
        screen.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QVERIFY(screen.view->actionError().isEmpty());
    }

    void teammateCopies()
    {
        GitFixture team;
        team.commitEmpty(QStringLiteral("Start"));
        team.createBranch(QStringLiteral("login-page"));
        GitFixture repo(false);
        repo.cloneFrom(team.path());
        Screen screen(repo.path(), true, team.path());
        screen.show();

        screen.view->makeLocalCopy(QStringLiteral("login-page"));
        screen.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("login-page"));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                           QStringLiteral("login-page@{upstream}")})
                     .trimmed(),
                 QStringLiteral("origin/login-page"));

        // Chosen again: the local branch made the first time.
        repo.switchTo(QStringLiteral("main"));
        screen.view->makeLocalCopy(QStringLiteral("login-page"));
        screen.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("login-page"));
        QVERIFY(screen.view->actionError().isEmpty());

        // A copy that is no longer in the cloud copy is told, nothing is made.
        screen.view->makeLocalCopy(QStringLiteral("gone"));
        screen.settle();
        QVERIFY(screen.view->actionError().endsWith(QString::fromUtf8(GitService::teammateCopyMissing)));
        QCOMPARE(repo.currentBranch(), QStringLiteral("login-page"));
        QVERIFY(repo.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("refs/heads/gone")})
                    .exitCode != 0);
    }

    void pickBackUp()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        repo.write(QStringLiteral("notes.txt"), "set aside\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  QString::fromUtf16(GitService::kAutoStashMarker)});
        // A change in the way: the work can't come back yet.
        repo.write(QStringLiteral("notes.txt"), "in the way\n");
        Screen screen(repo.path());
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.watcher()->hasStashedWork(), TestSupport::gitWaitMs);

        screen.view->pickBackUp();
        screen.settle();
        QVERIFY(screen.watcher()->hasStashedWork());
        QVERIFY(screen.view->actionError().startsWith(QStringLiteral("Couldn\u2019t pick your work back up. ")));
        QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("in the way\n"));

        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("notes.txt")});
        screen.view->pickBackUp();
        screen.settle();
        QVERIFY(!screen.watcher()->hasStashedWork());
        QVERIFY(screen.view->actionError().isEmpty());
        QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("set aside\n"));
    }

    void openSheetRequests_data()
    {
        QTest::addColumn<QVariantMap>("details");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("opens"); // empty: nothing
        QTest::addColumn<QString>("prefill");
        const QUuid id = QUuid::createUuid(); // replaced by the project's id where it is "mine"
        Q_UNUSED(id);
        QTest::newRow("kelve it with a message") << QVariantMap{{"sheet", "kelveIt"}, {"prefillMessage", "Fix menu"}}
                                                 << false << "kelveIt" << "Fix menu";
        QTest::newRow("kelve it, message not text")
            << QVariantMap{{"sheet", "kelveIt"}, {"prefillMessage", 42}} << false << "kelveIt" << "";
        QTest::newRow("backup") << QVariantMap{{"sheet", "backup"}} << false << "backup" << "";
        QTest::newRow("details, not shared") << QVariantMap{{"sheet", "repoDetails"}} << false << "" << "";
        QTest::newRow("details, shared") << QVariantMap{{"sheet", "repoDetails"}} << true << "repoDetails" << "";
        QTest::newRow("a sheet not offered") << QVariantMap{{"sheet", "publish"}} << true << "" << "";
        QTest::newRow("sheet not text") << QVariantMap{{"sheet", 1}} << true << "" << "";
        QTest::newRow("another project") << QVariantMap{{"sheet", "backup"}, {"projectId", "other"}} << false << ""
                                         << "";
        QTest::newRow("id as text") << QVariantMap{{"sheet", "backup"}, {"projectId", "text"}} << false << "" << "";
        QTest::newRow("no id") << QVariantMap{{"sheet", "backup"}, {"projectId", "none"}} << false << "" << "";
    }

    void openSheetRequests()
    {
        QFETCH(QVariantMap, details);
        QFETCH(bool, synced);
        QFETCH(QString, opens);
        QFETCH(QString, prefill);

        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path(), synced, QStringLiteral("https://github.com/sam/garden.git"));
        screen.show();
        const QString which = details.take(QStringLiteral("projectId")).toString();
        if (which == QLatin1String("other"))
            details.insert(AppEvents::projectId, QUuid::createUuid());
        else if (which == QLatin1String("text"))
            details.insert(AppEvents::projectId, screen.project.id.toString());
        else if (which.isEmpty())
            details.insert(AppEvents::projectId, screen.project.id);
        Q_EMIT screen.context().events->openSheet(details);

        QStringList open;
        for (const QString& name : screen.view->sheetRoutes().keys()) {
            if (QDialog* sheet = screen.view->openSheet(name)) {
                open << name;
                QCOMPARE(sheet->objectName(), name);
                QVERIFY(sheet->isVisible());
                QCOMPARE(sheet->windowModality(), Qt::WindowModal);
            }
        }
        QCOMPARE(open, opens.isEmpty() ? QStringList{} : QStringList{opens});
        QCOMPARE(screen.view->kelvePrefillMessage().value_or(QString()), prefill);

        // The message lasts only until that sheet goes; the header then opens it without one.
        if (opens == QLatin1String("kelveIt")) {
            QPointer<QDialog> sheet = screen.view->openSheet(ProjectSheet::kelveIt);
            sheet->reject();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet, TestSupport::gitWaitMs);
            QVERIFY(!screen.view->kelvePrefillMessage());
        }
    }

    void unroutedSheetsOpenNothing()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path());
        screen.show();
        QVERIFY(!screen.view->presentSheet(QStringLiteral("notASheet")));
        QVERIFY(!screen.view->openSheet(QStringLiteral("notASheet")));
        // The header's publish button has its sheet.
        screen.view->presentSheet(ProjectSheet::publish);
        QDialog* publish = screen.view->openSheet(ProjectSheet::publish);
        QVERIFY(publish);
        QCOMPARE(publish->objectName(), QStringLiteral("publishSheet"));
        publish->reject();
        // A routed sheet: the header's button opens the idea sheet, once.
        screen.find<StyledButton>("tryIdeaButton")->click();
        QDialog* sheet = screen.view->openSheet(ProjectSheet::tryIdea);
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("tryIdeaSheet"));
        QCOMPARE(screen.view->presentSheet(ProjectSheet::tryIdea), sheet);
    }

    void inviteOpensTheCollaboratorsSheet()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path());
        screen.show();
        QDialog* sheet = screen.view->presentSheet(ProjectSheet::shareProject);
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("shareProjectSheet"));
        sheet->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.view->openSheet(ProjectSheet::shareProject), TestSupport::gitWaitMs);
    }

    void shortcuts()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
        Screen screen(repo.path());
        screen.show();
        QSignalSpy search(screen.view.get(), &ProjectView::searchToggled);
        const auto press = [&](const QVariant& action) {
            Q_EMIT screen.context().events->shortcut({{AppEvents::action, action}});
        };

        // A clean tree and no GitHub account: nothing opens.
        for (const char* action : {"kelveIt", "whatChanged", "backup", "publish"})
            press(QString::fromLatin1(action));
        press(7);
        for (const QString& name : screen.view->sheetRoutes().keys())
            QVERIFY2(!screen.view->openSheet(name), qPrintable(name));

        press(QStringLiteral("search"));
        press(QStringLiteral("search"));
        QCOMPARE(search.count(), 2);
        QCOMPARE(search.at(0).at(0).toBool(), true);
        QCOMPARE(search.at(1).at(0).toBool(), false);
        QVERIFY(!screen.view->isSearchOpen());

        repo.write(QStringLiteral("notes.txt"), "two\n");
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QVERIFY(screen.find<StyledButton>("kelveItButton")->isEnabled());
        press(QStringLiteral("kelveIt"));
        press(QStringLiteral("whatChanged"));
        QTRY_VERIFY(screen.view->openSheet(ProjectSheet::kelveIt)); // once the folder is read
        QVERIFY(screen.view->openSheet(ProjectSheet::whatChanged));

        press(QStringLiteral("backup"));
        QVERIFY(!screen.view->openSheet(ProjectSheet::backup));
        screen.settings()->setGithubToken(QStringLiteral("token"));
        screen.settings()->setGithubUsername(QStringLiteral("sam"));
        press(QStringLiteral("backup"));
        QVERIFY(screen.view->openSheet(ProjectSheet::backup));
    }

    // While a conflict is not sorted out, every way to the kelve-it sheet says why no snapshot can be made.
    void noKelveSheetWhileUnmerged_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("header button") << "button";
        QTest::newRow("link") << "link";
        QTest::newRow("shortcut") << "shortcut";
    }

    void noKelveSheetWhileUnmerged()
    {
        QFETCH(QString, way);
        GitFixture repo;
        repo.makeConflict(QStringLiteral("index.html"));
        Screen screen(repo.path());
        screen.show();
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QVERIFY(screen.watcher()->currentStatus().hasUnmergedPaths);
        const auto ask = [&] {
            if (way == QLatin1String("button"))
                screen.find<StyledButton>("kelveItButton")->click();
            else if (way == QLatin1String("link"))
                Q_EMIT screen.context().events->openSheet(
                    {{AppEvents::projectId, screen.project.id}, {AppEvents::sheet, ProjectSheet::kelveIt}});
            else
                Q_EMIT screen.context().events->shortcut({{AppEvents::action, QStringLiteral("kelveIt")}});
        };
        ask();
        QVERIFY(!screen.view->openSheet(ProjectSheet::kelveIt));
        auto* error = screen.find<QLabel>("actionError");
        QTRY_VERIFY(error->isVisibleTo(screen.view.get())); // the shortcut reads the folder first
        QCOMPARE(error->text(), GitService::unmergedSnapshotRefusal());

        // Once the conflict is sorted out the same way opens the sheet.
        repo.write(QStringLiteral("index.html"), "line one\nsorted\nline three\n");
        repo.git({"add", "index.html"});
        QCoro::waitFor(screen.watcher()->refreshStatus());
        ask();
        QTRY_VERIFY(screen.view->openSheet(ProjectSheet::kelveIt));
    }

    // After an undone save the project reads as kelved when its newest remaining snapshot was made.
    void undoneSaveLeavesNoKelveTime()
    {
        GitFixture repo;
        repo.sh(QStringLiteral("GIT_AUTHOR_DATE=2024-03-01T10:00:00Z GIT_COMMITTER_DATE=2024-03-01T10:00:00Z "
                               "git commit -q --allow-empty -m First"));
        repo.commitEmpty(QStringLiteral("Second"));
        Screen screen(repo.path());
        const QString tip = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
        screen.project.lastKelvedAt = QDateTime::currentDateTimeUtc();
        screen.context().projectStore->setProjects({screen.project});
        screen.show();
        auto* timeline = screen.view->findChild<TimelineView*>();
        QVERIFY(timeline);

        // An undo that failed changes nothing.
        Q_EMIT timeline->undoFinished(false);
        QCOMPARE(screen.view->project().lastKelvedAt, screen.project.lastKelvedAt);

        QVERIFY(runTask(GitService::undoSnapshotIfHead(tip, repo.path())).ok());
        QCoro::waitFor(screen.watcher()->refreshAll());
        Q_EMIT timeline->undoFinished(true);
        QCOMPARE(screen.view->project().lastKelvedAt,
                 std::optional(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC)));
    }

    // The teammates' check sends a token only to its own host.
    void teammatesTokenGoesToItsOwnHost_data()
    {
        QTest::addColumn<int>("host"); // where the cloud copy is: 0 GitHub, 1 Bitbucket, 2 another host
        QTest::addColumn<QString>("sent"); // the token the server saw: "git", "none"
        QTest::newRow("GitHub") << 0 << "git";
        QTest::newRow("Bitbucket") << 1 << "git";
        QTest::newRow("another host") << 2 << "none";
    }

    void teammatesTokenGoesToItsOwnHost()
    {
        QFETCH(int, host);
        QFETCH(QString, sent);
        const auto server = host == 1 ? TestEnv::Host::Bitbucket : TestEnv::Host::GitHub;
        Endpoints::set(QStringLiteral("githubWebHost"),
                       host == 2 ? QStringLiteral("github.example") : TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        const QString name = TestEnv::uniqueName(QStringLiteral("team"));
        const QString url = TestEnv::createHttpsRepo(name, server);

        GitFixture teammate;
        teammate.commitEmpty(QStringLiteral("Start"));
        teammate.createBranch(QStringLiteral("login-page"));
        teammate.run(TestEnv::gitCredentialArgs()
                     + QStringList{QStringLiteral("push"), QStringLiteral("-q"), url, QStringLiteral("--all")});

        GitFixture mine;
        mine.commitEmpty(QStringLiteral("Mine"));
        Screen screen(mine.path(), true, url);
        // The other account holds a different secret: it must never reach this server.
        const QString token = TestEnv::gitToken();
        const QString other = QStringLiteral("other-account-secret");
        screen.settings()->setGithubToken(host == 1 ? other : token);
        screen.settings()->setBitbucketToken(host == 1 ? token : other);
        const auto before = TestEnv::authLog(name).size();
        screen.show(); // the screen checks when it is shown
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::authLog(name).size() > before, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.watcher()->isCheckingTeammates(), TestSupport::gitWaitMs);

        bool tokenSent = false;
        for (const auto& request : TestEnv::authLog(name).mid(before)) {
            QVERIFY(request.password != other);
            tokenSent = tokenSent || (request.hasAuth && request.password == token);
        }
        QCOMPARE(tokenSent, sent == QLatin1String("git"));
        QStringList copies;
        for (const auto& copy : screen.watcher()->teammateCopies())
            copies << copy.branchName;
        QCOMPARE(copies, sent == QLatin1String("git") ? QStringList{QStringLiteral("login-page")} : QStringList{});
        Endpoints::set(QStringLiteral("githubWebHost"), QString());
        Endpoints::set(QStringLiteral("bitbucketWebHost"), QString());
    }

    void suggestedChangesLoad_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("asks");
        QTest::newRow("GitHub, connected") << "https://github.com/sam/garden.git" << true << true << true;
        QTest::newRow("GitHub, not connected") << "https://github.com/sam/garden.git" << true << false << false;
        QTest::newRow("not shared") << "https://github.com/sam/garden.git" << false << true << false;
        QTest::newRow("another host") << "https://github.com.evil.example/sam/garden.git" << true << true << false;
    }

    void suggestedChangesLoad()
    {
        QFETCH(QString, remote);
        QFETCH(bool, synced);
        QFETCH(bool, connected);
        QFETCH(bool, asks);
        FakeHttpServer api;
        Endpoints::set(QStringLiteral("githubApiBase"), api.baseUrl());
        api.on("GET", "/repos/sam/garden/pulls?state=open&sort=updated&direction=desc&per_page=100&page=1",
               FakeHttpServer::json(200, R"([{"number":7,"title":"New menu","user":{"login":"kim"},)"
                                         R"("head":{"ref":"idea/menu"},"base":{"ref":"main"},"state":"open",)"
                                         R"("created_at":"2026-05-01T10:00:00Z"}])"));
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path(), synced, remote);
        if (connected) {
            screen.settings()->setGithubToken(QStringLiteral("gh-token"));
            screen.settings()->setGithubUsername(QStringLiteral("sam"));
        }
        screen.show();
        if (asks) {
            QTRY_COMPARE_WITH_TIMEOUT(screen.view->pullRequests().size(), 1, TestSupport::gitWaitMs);
            QCOMPARE(screen.view->pullRequests().first().number, 7);
            QCOMPARE(api.requests().size(), 1);
            QCOMPARE(api.requests().first().header("Authorization"), QByteArray("Bearer gh-token"));
            // A later failure keeps the list; a created one heads it.
            api.on("GET", "/repos/sam/garden/pulls?state=open&sort=updated&direction=desc&per_page=100&page=1",
                   FakeHttpServer::json(500, "{}"));
            screen.view->hide();
            screen.view->show();
            QTRY_COMPARE_WITH_TIMEOUT(api.requests().size(), 2, TestSupport::gitWaitMs);
            PullRequest created;
            created.number = 8;
            screen.view->addPullRequest(created);
            QCOMPARE(screen.view->pullRequests().size(), 2);
            QCOMPARE(screen.view->pullRequests().first().number, 8);
        } else {
            QVERIFY(TestSupport::waitUntilGitIsIdle()); // the screen has read what it shows
            QCOMPARE(Http::requestsInFlight(), 0);
            QVERIFY(api.requests().isEmpty());
            QVERIFY(screen.view->pullRequests().isEmpty());
        }
        Endpoints::set(QStringLiteral("githubApiBase"), QString());
    }

    void appearing()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        repo.write(QStringLiteral(".vimbokelve/tossed-ideas.json"), "not json");
        Screen screen(repo.path());
        screen.show();
        QVERIFY(screen.view->tossedIdeas().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->hasAppeared(), TestSupport::gitWaitMs);
        screen.view->hide();
        QVERIFY(!screen.view->hasAppeared());
    }

    // A live switch of the appearance recolours the header's texts and symbol and the timeline's title.
    void followsAppearanceSwitch_data()
    {
        QTest::addColumn<Look>("from");
        QTest::addColumn<Look>("to");
        QTest::newRow("light to dark") << Look::light << Look::dark;
        QTest::newRow("dark to light") << Look::dark << Look::light;
    }

    void followsAppearanceSwitch()
    {
        QFETCH(Look, from);
        QFETCH(Look, to);
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        applyApplicationLook(from);
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"));
        screen.show();
        applyApplicationLook(to);
        // The widgets hear of the new palette once the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->palette().color(QPalette::Window), Palette::background.resolve(to),
                                  TestSupport::gitWaitMs);
        const auto ink = [&](const char* name) { return screen.find<QWidget>(name)->palette().color(QPalette::WindowText); };
        QCOMPARE(ink("projectName"), Palette::textPrimary.resolve(to));
        QCOMPARE(ink("projectPath"), Palette::textTertiary.resolve(to));
        QCOMPARE(ink("timelineTitle"), Palette::textTertiary.resolve(to));
        // The link and the folder symbol are drawn in the new colours.
        const auto strongest = [](QWidget* widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QColor drawn(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > drawn.alpha())
                        drawn = image.pixelColor(x, y);
            return drawn;
        };
        for (const auto& [name, colour] : {std::pair{"cloudLink", Palette::accent}, {"showInFileManager", Palette::textTertiary}}) {
            const QColor drawn = strongest(screen.find<QWidget>(name));
            const QColor wanted = colour.resolve(to);
            QVERIFY(drawn.alpha() > 128);
            QVERIFY2(qAbs(drawn.red() - wanted.red()) + qAbs(drawn.green() - wanted.green())
                             + qAbs(drawn.blue() - wanted.blue()) < 24,
                     qPrintable(QString::fromLatin1(name) + " " + drawn.name() + " " + wanted.name()));
        }
        applyApplicationLook(Look::light);
    }
};

VK_WIDGET_TEST_MAIN(TestProjectView)
#include "test_projectview.moc"
