/*
 * Follows a vimbokelve link from its text to the screen it opens. LinkRouter::route turns the text
 * and the project list into an optional LinkRequest; AppShell brings its window forward and emits
 * the request as an AppEvents signal, and the window navigates. The tests take up these steps in
 * turn: the routing, the signals, the first screen of a launch with a link, the git runs of such a
 * launch, and a link that a second process hands over while a note is open. For the git runs,
 * StartLink switches GitTrace on before it makes the shell, because the shell starts reading while
 * it is being built.
 */
#include "support/WidgetTestMain.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/LinkRouter.h"
#include "app/MainWindow.h"
#include "design/AppContext.h"
#include "platform/SingleInstance.h"
#include "platform/UpdateChecker.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "monitoring/FolderWatcher.h"
#include "screens/dashboard/DashboardView.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

// Lets the optional request be a column of test data; an empty one stands for a link that leads
// nowhere.
Q_DECLARE_METATYPE(std::optional<LinkRequest>)

namespace {

const QUuid alphaId = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
// No row expects this id. The project is in the list so that picking the second of the two equal
// names shows up as a wrong id.
const QUuid alphaUpperId = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid spacedId = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));
const QUuid umlautId = QUuid::fromString(QStringLiteral("{44444444-4444-4444-4444-444444444444}"));

Project project(const QUuid& id, const QString& name)
{
    Project p;
    p.id = id;
    p.name = name;
    // The folder doesn't exist, which shows that routing needs only the list. Tests that read a
    // repository set the path afterwards.
    p.path = QStringLiteral("/nonexistent/") + id.toString(QUuid::WithoutBraces);
    p.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return p;
}

// Two names that differ only in letter case: the earlier one in the list wins.
QList<Project> projects()
{
    return {project(alphaId, QStringLiteral("Alpha")), project(alphaUpperId, QStringLiteral("ALPHA")),
            project(spacedId, QStringLiteral("My Site")), project(umlautId, QStringLiteral("Über Café"))};
}

LinkRequest open(const QUuid& id)
{
    LinkRequest r;
    // Action and message keep their defaults, and route() compares those too, so an open link that
    // carried either would fail.
    r.kind = LinkRequest::Kind::navigateToProject;
    r.projectId = id;
    return r;
}

LinkRequest kelve(const QUuid& id, std::optional<QString> message = std::nullopt)
{
    LinkRequest r = open(id);
    r.action = QStringLiteral("kelveIt");
    // Stays without a value when the caller gives no message. The rows for empty messages rely on
    // this, since an empty string would not compare equal to it.
    r.prefillMessage = std::move(message);
    return r;
}

LinkRequest plain(LinkRequest::Kind kind)
{
    LinkRequest r;
    r.kind = kind;
    return r;
}

// The git processes of this test process from start() on, from git's own trace (GIT_TRACE2_EVENT, set until it
// goes): the starts and ends in the order git wrote them.
class GitTrace {
public:
    // One start or exit line of the trace. The session is git's own id for the run and ties an
    // exit to its start; the arguments stay empty where the line has none.
    struct Event {
        bool start = false;
        QString session;
        QStringList arguments;
    };

    GitTrace() = default;
    // Runs before the members are destroyed, so the variable is gone before the folder it points
    // into is removed.
    ~GitTrace() { qunsetenv("GIT_TRACE2_EVENT"); }
    // A copy's destructor would clear the variable while the original is still tracing.
    GitTrace(const GitTrace&) = delete;
    GitTrace& operator=(const GitTrace&) = delete;

    bool start()
    {
        // Git processes started from now on inherit the variable and add their events to this one
        // file; runs started earlier are not recorded. The result tells whether the temporary
        // folder could be made at all.
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(m_file));
        return m_folder.isValid();
    }

    QList<Event> events() const
    {
        QList<Event> read;
        QFile file(m_file);
        // Before the first traced run there is no file yet, and the list is simply empty.
        if (!file.open(QIODevice::ReadOnly))
            return read;
        while (!file.atEnd()) {
            // A last line that git is still writing doesn't parse and gives an empty object. It is
            // skipped below, and the next call, which reads the file from the beginning, finds it
            // complete.
            const QJsonObject event = QJsonDocument::fromJson(file.readLine()).object();
            const QString kind = event.value(QLatin1String("event")).toString();
            // Git reports several events for a run; these two are enough to tell when it began and
            // when it ended.
            if (kind != QLatin1String("start") && kind != QLatin1String("exit"))
                continue;
            QStringList arguments;
            for (const QJsonValue& argument : event.value(QLatin1String("argv")).toArray())
                arguments << argument.toString();
            read.append({kind == QLatin1String("start"), event.value(QLatin1String("sid")).toString(), arguments});
        }
        return read;
    }

    static bool isListing(const Event& e)
    {
        return e.start && e.arguments.contains(QLatin1String("config"))
            && e.arguments.contains(QLatin1String("--list"));
    }

    // The read of a page of the history (not of its file counts).
    static bool isPage(const Event& e)
    {
        // The format argument tells this read apart from other uses of git log. An exit line can't
        // match, because start must be set.
        return e.start && e.arguments.contains(QLatin1String("log"))
            && std::any_of(e.arguments.cbegin(), e.arguments.cend(),
                           [](const QString& a) { return a.startsWith(QLatin1String("--pretty=tformat:")); });
    }

    // Where the first listing ended; -1 while it runs.
    static qsizetype listingEnd(const QList<Event>& read)
    {
        // The listing has to be the very first event; if another run came first, the answer stays
        // -1 however long one waits.
        if (read.isEmpty() || !isListing(read.first()))
            return -1;
        // Runs overlap, so the end is matched by session and not by position. For start A, start
        // B, exit A the result is 2; a found end is always greater than 0, which the tests compare
        // against.
        for (qsizetype i = 1; i < read.size(); ++i)
            if (!read[i].start && read[i].session == read.first().session)
                return i;
        return -1;
    }

    // Waits up to `ms` for `found` in the trace, without running the event loop.
    bool waitWithoutEvents(const std::function<bool(const QList<Event>&)>& found, int ms) const
    {
        QDeadlineTimer deadline(ms);
        // The condition is tried before the deadline is looked at, so it is checked at least once
        // even with a wait of 0.
        while (!found(events())) {
            if (deadline.hasExpired())
                return false;
            // Sleeping instead of running the event loop keeps queued signals and timers of this
            // thread undelivered. What turns up in the trace meanwhile was started without their
            // help.
            QThread::msleep(5);
        }
        return true;
    }

private:
    QTemporaryDir m_folder;
    // Built from m_folder and therefore declared after it, since members are initialized in the
    // order of their declaration.
    QString m_file = m_folder.filePath(QStringLiteral("events"));
};

// The project "Site" with one commit, and the shell launched with its link, not started yet; git's trace holds
// every run from the shell's making on.
struct StartLink {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // shell goes before the update checker and the objects it was given, and the repository goes
    // last.
    GitFixture repo;
    GitTrace trace;
    AppObjects objects;
    UpdateChecker updates{QUrl(), QStringLiteral("1.0")};
    std::unique_ptr<AppShell> shell;
    bool traced = false;

    StartLink()
    {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        Project site = project(alphaId, QStringLiteral("Site"));
        site.path = repo.path();
        objects.context().settings->setHasSeenOnboarding(true);
        objects.context().projectStore->setProjects({site});
        // After the fixture's commit, whose git runs would otherwise come first in the trace, and
        // before the shell, whose making starts the listing.
        traced = trace.start();
        shell = std::make_unique<AppShell>(objects.context(), &updates, nullptr,
                                           QStringLiteral("vimbokelve://open/Site"));
    }

    FolderWatcher* watcher() { return objects.context().folderWatcher; }
};

} // namespace

class LinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void route_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<LinkRequest>>("expected");
        using K = LinkRequest::Kind;
        // A value streamed into a row must have exactly the type of its column, so the empty case
        // needs a typed variable and the other rows wrap their request in std::optional.
        const std::optional<LinkRequest> none;

        QTest::newRow("dashboard") << "vimbokelve://dashboard" << std::optional(plain(K::navigateToDashboard));
        QTest::newRow("settings, trailing path ignored")
            << "vimbokelve://settings/anything?message=x" << std::optional(plain(K::navigateToSettings));
        QTest::newRow("glossary") << "vimbokelve://glossary/" << std::optional(plain(K::navigateToGlossary));
        QTest::newRow("capital scheme and host") << "VIMBOKELVE://DashBoard" << std::optional(plain(K::navigateToDashboard));
        QTest::newRow("unknown host") << "vimbokelve://delete/Alpha" << none;
        QTest::newRow("no host") << "vimbokelve:" << none;
        QTest::newRow("other scheme") << "https://dashboard" << none;
        QTest::newRow("scheme as a prefix only") << "vimbokelvex://dashboard" << none;

        QTest::newRow("open") << "vimbokelve://open/Alpha" << std::optional(open(alphaId));
        QTest::newRow("open, name in another case finds the first match")
            << "vimbokelve://open/alpha" << std::optional(open(alphaId));
        QTest::newRow("open, capitals everywhere, percent-encoded space")
            << "VIMBOKELVE://OPEN/MY%20SITE" << std::optional(open(spacedId));
        // The link spells the name with a small ü (%C3%BC) and the project with a capital Ü, so
        // the comparison must ignore case beyond ASCII as well.
        QTest::newRow("open, percent-encoded UTF-8") << "vimbokelve://open/%C3%BCber%20caf%C3%A9"
                                                     << std::optional(open(umlautId));
        // Resolving the dots first would leave /etc and no project; the path is split as it was
        // written and its first part is Alpha.
        QTest::newRow("open, only the first path component counts")
            << "vimbokelve://open/Alpha/../../etc" << std::optional(open(alphaId));
        QTest::newRow("open, query not read") << "vimbokelve://open/Alpha?message=hi" << std::optional(open(alphaId));
        QTest::newRow("open without a name") << "vimbokelve://open" << none;
        QTest::newRow("open with a bare slash") << "vimbokelve://open/" << none;
        QTest::newRow("open, missing project") << "vimbokelve://open/Beta" << none;
        // ZZ is no pair of hexadecimal digits. The whole link is turned down instead of searching
        // for a name with the bad part kept or dropped.
        QTest::newRow("open, broken percent-encoding") << "vimbokelve://open/Alph%ZZa" << none;
        QTest::newRow("open, encoded bytes that are not UTF-8") << "vimbokelve://open/%FF%FE" << none;
        // %2F decodes to a slash, so the name asked for is /nonexistent/1111, which looks like the
        // start of Alpha's path. Only names are compared, so nothing matches.
        QTest::newRow("open, a path never names a project") << "vimbokelve://open/%2Fnonexistent%2F1111" << none;

        QTest::newRow("kelve without message") << "vimbokelve://kelve/Alpha" << std::optional(kelve(alphaId));
        QTest::newRow("kelve, plus signs become spaces")
            << "vimbokelve://kelve/My%20Site?message=Fix+the+header" << std::optional(kelve(spacedId, "Fix the header"));
        // The item before the message is skipped. The expected text ends in a space: %2B is
        // decoded to a plus first, pluses turn into spaces after that, and the end isn't trimmed.
        QTest::newRow("kelve, percent-encoded message")
            << "vimbokelve://kelve/alpha?x=1&message=Caf%C3%A9%20menu%2B" << std::optional(kelve(alphaId, "Café menu "));
        QTest::newRow("kelve, first message item wins")
            << "vimbokelve://kelve/Alpha?message=one&message=two" << std::optional(kelve(alphaId, "one"));
        // An empty message counts as none: the request has no message value instead of an empty
        // one.
        QTest::newRow("kelve, empty message") << "vimbokelve://kelve/Alpha?message=" << std::optional(kelve(alphaId));
        QTest::newRow("kelve, message item without value")
            << "vimbokelve://kelve/Alpha?message" << std::optional(kelve(alphaId));
        QTest::newRow("kelve, item name in other case is not read")
            << "vimbokelve://kelve/Alpha?Message=hello" << std::optional(kelve(alphaId));
        // Line feed, null, escape, tab and delete go, while the printable rest of the escape
        // sequence, [31m, stays as ordinary text between "lineone" and "end".
        QTest::newRow("kelve, control characters removed")
            << "vimbokelve://kelve/Alpha?message=line%0Aone%00%1B%5B31m%09end%7F"
            << std::optional(kelve(alphaId, "lineone[31mend"));
        // Six direction controls between the letters a to g are dropped. The joiner U+200D before
        // the h is also invisible but sets no direction, so it is kept.
        QTest::newRow("kelve, direction controls removed")
            << "vimbokelve://kelve/Alpha?message=a%E2%80%AEb%E2%80%AAc%E2%81%A6d%E2%81%A9e%E2%80%8Ff%D8%9Cg%E2%80%8Dh"
            << std::optional(kelve(alphaId, QString::fromUtf8("abcdef" "g\u200Dh")));
        // Nothing is left once the control characters are gone, and the result is the same as for
        // an empty message.
        QTest::newRow("kelve, message of control characters only")
            << "vimbokelve://kelve/Alpha?message=%0A%0D%00" << std::optional(kelve(alphaId));
        QTest::newRow("kelve, message looking like an option stays text")
            << "vimbokelve://kelve/Alpha?message=--amend+-m+x" << std::optional(kelve(alphaId, "--amend -m x"));
        QTest::newRow("kelve, long message cut to 500 characters")
            << "vimbokelve://kelve/Alpha?message=" + QString(5000, QLatin1Char('a'))
            << std::optional(kelve(alphaId, QString(500, QLatin1Char('a'))));
        // The emoji takes two UTF-16 units, so the text is 499 + 2 = 501 units long. A plain cut
        // at 500 would keep half of the pair; the whole character is dropped instead and 499 units
        // remain.
        QTest::newRow("kelve, cut never splits a character")
            << "vimbokelve://kelve/Alpha?message=" + QString(499, QLatin1Char('a')) + "%F0%9F%98%80"
            << std::optional(kelve(alphaId, QString(499, QLatin1Char('a'))));
        QTest::newRow("kelve, missing project") << "vimbokelve://kelve/Gamma?message=hi" << none;
    }

    void route()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<LinkRequest>, expected);
        const std::optional<LinkRequest> actual = LinkRouter::route(link, projects());
        QCOMPARE(actual.has_value(), expected.has_value());
        // The counterpart is known to be empty too, since has_value was compared above. Past this
        // point both hold a value and may be dereferenced.
        if (!expected)
            return;
        QCOMPARE(int(actual->kind), int(expected->kind));
        QCOMPARE(actual->projectId, expected->projectId);
        QCOMPARE(actual->action, expected->action);
        QCOMPARE(actual->prefillMessage, expected->prefillMessage);
    }

    // The shell brings the window forward for a link of its scheme and posts the request on the bus; a link of
    // another scheme does nothing at all.
    void shellPostsOnTheBus_data()
    {
        QTest::addColumn<QString>("link");
        // The name of the one AppEvents signal expected, matched against the keys of the spies;
        // empty text means that none may be emitted. The details column is the map this signal has
        // to carry.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QVariantMap>("details");
        QTest::addColumn<bool>("shown");
        QTest::newRow("kelve") << "vimbokelve://kelve/my%20site?message=Hello+there" << "navigateToProject"
                               << QVariantMap{{"projectId", QVariant::fromValue(spacedId)},
                                              {"action", "kelveIt"},
                                              {"prefillMessage", "Hello there"}}
                               << true;
        // ALPHA is the exact name of the second project, yet the first, Alpha, is expected: the
        // order in the list decides, not the better match in letter case.
        QTest::newRow("open") << "vimbokelve://open/ALPHA" << "navigateToProject"
                              << QVariantMap{{"projectId", QVariant::fromValue(alphaId)}} << true;
        QTest::newRow("settings") << "vimbokelve://settings" << "navigateToSettings" << QVariantMap{} << true;
        QTest::newRow("glossary") << "vimbokelve://glossary" << "navigateToGlossary" << QVariantMap{} << true;
        QTest::newRow("dashboard") << "vimbokelve://dashboard" << "navigateToDashboard" << QVariantMap{} << true;
        QTest::newRow("missing project: forward, nothing posted") << "vimbokelve://open/Nope" << "" << QVariantMap{}
                                                                   << true;
        QTest::newRow("other scheme: nothing at all") << "mailto:someone@example.com" << "" << QVariantMap{} << false;
    }

    void shellPostsOnTheBus()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QFETCH(QVariantMap, details);
        QFETCH(bool, shown);

        AppObjects objects;
        objects.context().projectStore->setProjects(projects());
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        // Neither started nor shown here, so if the window is visible afterwards, handleLink did
        // it.
        AppShell shell(objects.context(), &updates);
        AppEvents* events = objects.context().events;
        QSignalSpy project(events, &AppEvents::navigateToProject);
        QSignalSpy settings(events, &AppEvents::navigateToSettings);
        QSignalSpy dashboard(events, &AppEvents::navigateToDashboard);
        QSignalSpy glossary(events, &AppEvents::navigateToGlossary);
        QSignalSpy sheets(events, &AppEvents::openSheet);
        const QHash<QString, QSignalSpy*> spies{{"navigateToProject", &project},
                                                {"navigateToSettings", &settings},
                                                {"navigateToDashboard", &dashboard},
                                                {"navigateToGlossary", &glossary}};

        shell.handleLink(link);

        QCOMPARE(shell.mainWindow()->isVisible(), shown);
        // The action of a kelve link travels in the details of navigateToProject; a separate
        // openSheet signal would be a second request for the same sheet.
        QCOMPARE(sheets.count(), 0);
        for (auto it = spies.begin(); it != spies.end(); ++it) {
            // The signals that must stay silent are checked as well: for navigateToSettings its
            // spy counts 1 and the other three 0. Empty text equals no key, so all four must count
            // 0.
            QCOMPARE(it.value()->count(), it.key() == message ? 1 : 0);
            if (it.key() == message)
                QCOMPARE(it.value()->at(0).at(0).toMap(), details);
        }
    }

    // Launched with a link, the window opens on the screen the link asks for, without building the dashboard to
    // replace it; where the link leads to no screen, the window shows the dashboard.
    void startLinkShowsItsScreenFirst_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("key");
        QTest::newRow("a project") << "vimbokelve://open/My%20Site"
                                   << "project-" + spacedId.toString(QUuid::WithoutBraces);
        // The key names the project alone; the action of the link isn't part of it.
        QTest::newRow("a project with an action") << "vimbokelve://kelve/Alpha"
                                                  << "project-" + alphaId.toString(QUuid::WithoutBraces);
        QTest::newRow("settings") << "vimbokelve://settings" << "settings";
        QTest::newRow("the dashboard") << "vimbokelve://dashboard" << "dashboard";
        QTest::newRow("a missing project") << "vimbokelve://open/Nope" << "dashboard";
        QTest::newRow("another scheme") << "mailto:someone@example.com" << "dashboard";
    }
    void startLinkShowsItsScreenFirst()
    {
        QFETCH(QString, link);
        QFETCH(QString, key);
        AppObjects objects;
        objects.context().settings->setHasSeenOnboarding(true);
        objects.context().projectStore->setProjects(projects());
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(objects.context(), &updates, nullptr, link);
        auto* content = static_cast<ContentView*>(shell.mainWindow()->centralWidget());
        // Making the shell builds no screen yet, so whatever view is found later was built by
        // start().
        QCOMPARE(content->destinationView(), nullptr);

        shell.start();

        QVERIFY(shell.mainWindow()->isVisible());
        // Compared without waiting: the right screen has to be in place when start() returns, not
        // after a later turn of the event loop.
        QCOMPARE(content->destinationKey(), key);
        QVERIFY(content->destinationView() != nullptr);
        QVERIFY(content->destinationView()->isVisible());
        // A dashboard built and replaced would still be here, waiting for its deletion.
        const qsizetype dashboards = shell.mainWindow()->findChildren<DashboardView*>().size();
        QCOMPARE(dashboards, key == QLatin1String("dashboard") ? 1 : 0);
        // Stopped first so that the watcher asks for no more reads; then the git processes still
        // running are waited for, before the objects they report to are destroyed.
        objects.context().folderWatcher->stopWatching();
        QVERIFY(TestSupport::waitUntilGitIsIdle());
    }

    // The settings listing of a start link's project is read while the window is built, before anything is shown;
    // it stays the first run in the folder, every other run starts once it has ended, and the first page's runs
    // take its listing instead of reading another.
    void startLinkReadsTheSettingsFirst()
    {
        StartLink f;
        QVERIFY(f.traced);
        // Under way before the window is shown (nothing else runs in the folder meanwhile).
        QTRY_VERIFY_WITH_TIMEOUT(GitTrace::listingEnd(f.trace.events()) > 0, 10000);
        QVERIFY(!f.shell->mainWindow()->isVisible());

        f.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(!f.watcher()->commitLog().isEmpty(), 10000);
        // The trace is read only once no more runs are expected and the running ones have ended,
        // so that the list checked below is complete.
        f.watcher()->stopWatching();
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        const QList<GitTrace::Event> read = f.trace.events();
        const qsizetype ended = GitTrace::listingEnd(read);
        QVERIFY(ended > 0);
        bool page = false;
        // Index 0 is the listing's own start. Each later start must lie behind the listing's end
        // and must not be a listing itself; exit lines are passed over.
        for (qsizetype i = 1; i < read.size(); ++i) {
            if (!read[i].start)
                continue;
            QVERIFY2(i > ended, qPrintable(read[i].arguments.join(u' ')));
            QVERIFY2(!GitTrace::isListing(read[i]), "the listing was read twice");
            page = page || read[i].arguments.contains(QLatin1String("log"));
        }
        // Without a log run in the trace, the loop above could pass because there was nothing to
        // check.
        QVERIFY(page);
    }

    // The first page of a start link's project is read while the window is shown and painted: with the listing
    // back, its run starts before the window has shown, without a turn of the event loop. Opening the project
    // then goes on with those reads: the rows come from the one read.
    void startLinkReadsItsPageAsTheWindowShows()
    {
        StartLink f;
        QVERIFY(f.traced);
        // The listing has ended and its end has been handed to this thread, whose event loop has not run since.
        QVERIFY(f.trace.waitWithoutEvents([](const auto& read) { return GitTrace::listingEnd(read) > 0; }, 10000));
        // Git writes its exit line shortly before the process is really gone, so the pause leaves
        // time for that end to be noticed and queued for this thread.
        QThread::msleep(200);
        bool pageBeforeShown = false;
        // Both ends live in this thread, so the function runs inside the emission, while start()
        // is still busy. It holds the event loop still for up to five seconds; a page run seen by
        // then can't have been started by a later turn of the loop.
        connect(f.shell->mainWindow(), &MainWindow::shown, this, [&] {
            pageBeforeShown = f.trace.waitWithoutEvents(
                [](const auto& read) { return std::any_of(read.cbegin(), read.cend(), GitTrace::isPage); }, 5000);
        });

        f.shell->start();
        QVERIFY(pageBeforeShown);
        FolderWatcher* watcher = f.watcher();
        // The watcher already follows the repository when start() returns; no waiting is needed
        // for that.
        QCOMPARE(watcher->watchedURL(), std::optional(f.repo.path()));
        // Read again, the first page would have started a second time before the rows came (later refreshes of
        // the watcher read it again).
        qsizetype pagesBeforeRows = -1;
        connect(watcher, &FolderWatcher::commitLogChanged, this, [&] {
            // A value below 0 means not counted yet. Changes that still bring an empty log are
            // ignored, and the first one with rows fixes the count, so later refreshes don't raise
            // it.
            if (pagesBeforeRows < 0 && !watcher->commitLog().isEmpty()) {
                const QList<GitTrace::Event> read = f.trace.events();
                pagesBeforeRows = std::count_if(read.cbegin(), read.cend(), GitTrace::isPage);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->commitLog().isEmpty(), 10000);
        QCOMPARE(watcher->commitLog().first().message, QStringLiteral("First"));
        // A count of 2 would mean that opening the project had read the page again instead of
        // using the run already under way.
        QCOMPARE(pagesBeforeRows, 1);
        watcher->stopWatching();
        QVERIFY(TestSupport::waitUntilGitIsIdle());
    }

    // A link another program hands to the running shell never throws away a kelve description being written:
    // while the sheet holds typed text the link waits, and it is followed once the person closes the sheet. A
    // note the program suggested is no typed text.
    void linkWaitsForTypedText_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("typed");
        // Dashboard and settings are taken by name further down; any other text stands for the
        // second project.
        QTest::addColumn<QString>("destination");
        QTest::newRow("dashboard, typed note") << "vimbokelve://dashboard" << true << "dashboard";
        QTest::newRow("settings, typed note") << "vimbokelve://settings" << true << "settings";
        QTest::newRow("another project, typed note") << "vimbokelve://open/Other" << true << "other";
        QTest::newRow("dashboard, suggested note") << "vimbokelve://dashboard" << false << "dashboard";
    }
    void linkWaitsForTypedText()
    {
        QFETCH(QString, link);
        QFETCH(bool, typed);
        QFETCH(QString, destination);
        TestEnv::require("VK_DBUS_ADDRESS");
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        // An edit on top of the commit gives the sheet a change to describe.
        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        Project site = project(alphaId, QStringLiteral("Site"));
        site.path = repo.path();
        const Project other = project(spacedId, QStringLiteral("Other"));
        AppObjects objects;
        AppContext& context = objects.context();
        context.settings->setHasSeenOnboarding(true);
        context.projectStore->setProjects({site, other});
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates);
        SingleInstance running;
        QCOMPARE(running.claimOrHandOver(QString()), SingleInstance::Outcome::primary);
        // Joins the two halves as in a running program: what the later process hands over goes
        // straight to the shell.
        connect(&running, &SingleInstance::activated, &shell, &AppShell::activate);
        shell.showMainWindow();
        auto* content = static_cast<ContentView*>(shell.mainWindow()->centralWidget());
        content->setOpenSheetDelay(std::chrono::milliseconds(0));

        // Opens the sheet with the same signal and action that a kelve link leads to.
        Q_EMIT context.events->navigateToProject(
            {{AppEvents::projectId, QVariant::fromValue(alphaId)}, {AppEvents::action, QStringLiteral("kelveIt")}});
        QPointer<KelveItSheet> sheet;
        // The assignment is part of the condition, so the search is repeated until the sheet
        // exists and is visible. The QPointer turns null when the sheet is deleted, which the end
        // of the test relies on.
        QTRY_VERIFY((sheet = shell.mainWindow()->findChild<KelveItSheet*>()) != nullptr && sheet->isVisible());
        // The suggested note is read next, so the composer must have finished opening; before that
        // the message may still be empty.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), TestSupport::gitWaitMs);
        QVERIFY(!sheet->composer()->message().isEmpty()); // the suggestion
        if (typed) {
            auto* editor = sheet->findChild<QPlainTextEdit*>(QStringLiteral("messageEditor"));
            // Puts the typed words behind the suggestion, so the note holds both.
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, QStringLiteral(" and the menu, half"));
        }
        // Taken after the typing, to show later that the arriving link left the text alone.
        const QString note = sheet->composer()->message();

        // The program itself, started with the link, hands it to this running copy and ends.
        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        later.setProcessEnvironment(env);
        QSignalSpy finished(&later, &QProcess::finished);
        later.start(QStringLiteral(VK_APP_BINARY), {link});
        // This wait runs the event loop, in which the running copy answers the later launch; a
        // blocking wait would hold up both processes.
        if (!finished.wait(60000)) {
            later.kill();
            later.waitForFinished();
            QFAIL("the later launch did not end: it did not hand over");
        }
        QCOMPARE(later.exitCode(), 0);

        const NavigationDestination expected = destination == "dashboard" ? NavigationDestination::dashboard()
            : destination == "settings"                                   ? NavigationDestination::settings()
                                                                          : NavigationDestination::project(spacedId);
        // The later process has ended, so its link has arrived, and these checks need no wait:
        // sheet, text and destination are unchanged and the link is held back. Closing the sheet
        // with Cancel then lets it through.
        if (typed) {
            QVERIFY(!sheet.isNull() && sheet->isVisible());
            QCOMPARE(sheet->composer()->message(), note);
            QCOMPARE(context.navigation->currentDestination(), NavigationDestination::project(alphaId));
            QVERIFY(content->isNavigationWaiting());
            QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        }
        // Without typed text nothing was clicked, so here the link alone has to change the
        // destination and make the sheet go away.
        QTRY_COMPARE(context.navigation->currentDestination(), expected);
        QTRY_VERIFY(sheet.isNull());
        QVERIFY(!content->isNavigationWaiting());
    }
};

VK_WIDGET_TEST_MAIN(LinkTest)
#include "test_links.moc"
