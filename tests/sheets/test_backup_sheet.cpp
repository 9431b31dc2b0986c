// The backup sheet as a person uses it: what it shows for unshared, shared and diverged projects, backing up and
// sharing through it against the HTTPS git server and the GitHub REST fake, closing it while a push runs, and the
// public-name prompt.
#include "support/WidgetTestMain.h"
#include "design/TextField.h"
#include "SheetTestSupport.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "git/GitError.h"
#include "sheets/cloud/BackupSheet.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>

Q_DECLARE_METATYPE(TestEnv::Host)

namespace {

// Every card holds a plain label, so that each shows where the sheet puts it.
BackupSheet::Sections placeholderSections()
{
    const auto label = [](const char* text) {
        return [text](const AppContext&, const Project&, BackupStateModel*, QWidget*) -> QWidget* {
            return wrappingText(QString::fromLatin1(text), Palette::textPrimary, Typography::body);
        };
    };
    BackupSheet::Sections sections;
    sections.newerChanges = label("newer");
    sections.upToDate = label("up to date");
    sections.diverged = label("diverged");
    sections.readme = label("readme");
    sections.details = label("details");
    sections.bitbucketLink = label("bitbucket");
    sections.visibility = label("visibility");
    return sections;
}

// Settings as loaded, without an AI key an earlier program may have left in the keyring: the description card
// shows only where a test asks for it.
void withoutAIKey(AppObjects& objects)
{
    AppSettings* settings = objects.context().settings;
    QVERIFY(QCoro::waitFor(settings->whenLoaded(std::chrono::seconds(20))));
    settings->setApiKey(QString());
}

void connectAccounts(AppObjects& objects)
{
    AppSettings* settings = objects.context().settings;
    settings->setGithubToken(TestEnv::gitToken());
    settings->setGithubUsername(QStringLiteral("ann"));
    settings->setBitbucketToken(TestEnv::gitToken());
    settings->setBitbucketWorkspace(QStringLiteral("team"));
    settings->setHasConfirmedSnapshotIdentity(true);
    settings->setNamingStyle(NamingStyle::vimbo);
    settings->setApiKey(QString());
}

// The watched project "Site" with one snapshot, both code hosts connected and no AI key.
struct SiteToBackUp {
    GitFixture repo;
    AppObjects objects;
    Project project;

    SiteToBackUp()
    {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        withoutAIKey(objects);
        connectAccounts(objects);
        project = watchedProject(objects.context(), repo);
    }
};

QStringList shownSections(const BackupSheet& sheet)
{
    QStringList shown;
    for (const char* name : {"newerChanges", "upToDate", "diverged", "checking", "readme", "readmeSaved", "details",
                             "bitbucketLink", "visibility", "progress", "shared", "error"}) {
        auto* frame = sheet.findChild<QWidget*>(QLatin1String(name) + QStringLiteral("Section"));
        if (frame && frame->isVisibleTo(&sheet))
            shown << QLatin1String(name);
    }
    return shown;
}

QString shownText(const QWidget* sheet, const char* name)
{
    auto* text = sheet->findChild<TokenLabel*>(QLatin1String(name));
    return text && text->isVisibleTo(sheet) ? text->text() : QString();
}

void push(const GitFixture& repo, const QString& remote)
{
    repo.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), remote, QStringLiteral("HEAD:refs/heads/main")});
}

} // namespace

class BackupSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::httpsHost(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::httpsHost(TestEnv::Host::Bitbucket));
        Endpoints::set(QStringLiteral("githubApiBase"), m_api.baseUrl());
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void init()
    {
        m_api.clearRoutes();
        m_api.clearRequests();
    }

    // What the sheet shows once its opening checks have ended, by the project's remote and how its history
    // compares with the cloud copy's (diverged: each side has a snapshot the other lacks).
    void opening_data()
    {
        QTest::addColumn<int>("remote"); // 0 none, 1 GitHub, 2 Bitbucket
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("diverged");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("uploadEnabled");
        QTest::addColumn<bool>("compact");
        QTest::newRow("not shared") << 0 << false << false << QStringList{"details", "bitbucketLink"} << true << false;
        QTest::newRow("github, up to date") << 1 << true << false << QStringList{"visibility"} << true << true;
        QTest::newRow("github, not synced") << 1 << false << true << QStringList{"visibility"} << true << true;
        QTest::newRow("github, diverged") << 1 << true << true << QStringList{"newerChanges", "visibility"} << false
                                             << false;
        QTest::newRow("bitbucket, diverged") << 2 << true << true << QStringList{"newerChanges"} << false << false;
    }

    void opening()
    {
        QFETCH(int, remote);
        QFETCH(bool, synced);
        QFETCH(bool, diverged);
        QFETCH(QStringList, sections);
        QFETCH(bool, uploadEnabled);
        QFETCH(bool, compact);
        SiteToBackUp site;
        GitFixture& repo = site.repo;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("open"));
        if (remote) {
            const TestEnv::Host host = remote == 1 ? TestEnv::Host::GitHub : TestEnv::Host::Bitbucket;
            project.remoteURL = TestEnv::createHttpsRepo(name, host);
            project.isSynced = synced;
            push(repo, *project.remoteURL);
            if (diverged) {
                GitFixture other(false);
                other.cloneFrom(*project.remoteURL);
                other.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second"));
                push(other, *project.remoteURL);
                repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Mine")); // both sides moved on
            }
        }
        m_api.on("GET", "/repos/" + name.toUtf8(), FakeHttpServer::json(200, R"({"private":false})"));

        const qsizetype requestsBefore = TestEnv::authLog(name).size();
        BackupSheet sheet(objects.context(), project, placeholderSections());
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isCheckingRemote && !sheet.state().isLoadingVisibility,
                                 TestSupport::gitWaitMs);
        QCOMPARE(shownSections(sheet).join(u','), sections.join(u','));
        QCOMPARE(sheet.uploadButton()->isEnabled(), uploadEnabled);
        QCOMPARE(sheet.isCompact(), compact);
        if (compact)
            QCOMPARE(sheet.height(), 320);
        QVERIFY(sheet.height() >= 320 && sheet.height() <= 800);
        QCOMPARE(sheet.state().remoteBehind, synced && diverged ? 1 : 0);
        QCOMPARE(sheet.state().isRepoPrivate, remote != 1);
        if (remote) // only a project marked synced is checked against its cloud copy
            QCOMPARE(TestEnv::authLog(name).size() > requestsBefore, synced);
        QCOMPARE(m_api.requests().size(), remote == 1 ? 1 : 0);

        const QString host = remote == 1 ? "GitHub" : remote == 2 ? "Bitbucket" : "the cloud";
        QCOMPARE(shownText(&sheet, "title"), remote ? QStringLiteral("Share") : QStringLiteral("Set up cloud sharing"));
        QCOMPARE(shownText(&sheet, "subtitle"),
                 remote ? "Share your latest changes to " + host + "."
                        : QStringLiteral("This will create a private GitHub repository and upload your entire project history."));
        QCOMPARE(sheet.uploadButton()->property("gitTerm").toString(), QStringLiteral("git push"));
    }

    // A shared project's sheet is 320 points high while its content fits; a failure that needs more room makes
    // it taller (up to 800), so the card and the sentence stay in view and nothing scrolls.
    void compactSheetGrowsForAFailure()
    {
        SiteToBackUp site;
        Project& project = site.project;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("grows"));
        project.remoteURL = TestEnv::createHttpsRepo(name);
        project.isSynced = true;
        m_api.on("GET", "/repos/" + name.toUtf8(), FakeHttpServer::json(200, R"({"private":true})"));
        BackupSheet::Sections sections = placeholderSections();
        sections.visibility = [](const AppContext&, const Project&, BackupStateModel*, QWidget*) -> QWidget* {
            auto* card = new QWidget;
            card->setFixedHeight(100); // about as tall as the visibility card
            return card;
        };
        BackupSheet sheet(site.objects.context(), project, sections);
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().visibilityLoaded && !sheet.state().isCheckingRemote,
                                 TestSupport::gitWaitMs);
        QVERIFY(sheet.isCompact());
        QCOMPARE(sheet.height(), 320);
        sheet.model()->update([](BackupState& s) {
            s.errorMessage = QStringLiteral("Can’t reach the cloud right now. Check your internet connection and try "
                                            "again in a moment, or open Settings to reconnect your account.");
        });
        QVERIFY(sheet.isCompact());
        QTRY_VERIFY(sheet.height() > 320);
        QVERIFY(sheet.height() <= 800);
        auto* area = sheet.findChild<QScrollArea*>(QStringLiteral("sectionArea"));
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    }

    // The result has one layout: "Shared!" with the whole address on one line, and any failure (of the backup,
    // the project details or the description) in the one error row under it, drawn alike.
    void resultHasOneLayout_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("backup") << "";
        QTest::newRow("project details") << "detailsError";
        QTest::newRow("description") << "readmeNotSavedLine";
    }
    void resultHasOneLayout()
    {
        QFETCH(QString, line);
        AppObjects objects;
        withoutAIKey(objects);
        connectAccounts(objects);
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = TestEnv::homeDir();
        const QString name = QStringLiteral("ann-baker/bakery-website-for-the-autumn-season");
        project.remoteURL = QStringLiteral("https://%1/%2.git").arg(TestEnv::httpsHost(TestEnv::Host::GitHub), name);
        BackupSheet sheet(objects.context(), project, placeholderSections());
        sheet.show();
        const QString sentence = QStringLiteral("Couldn’t save the project details. GitHub is temporarily unavailable.");
        sheet.model()->update([&](BackupState& s) {
            s.isComplete = true;
            s.readmeSkipped = true;
            if (line.isEmpty())
                s.errorMessage = sentence;
            else if (line == QLatin1String("detailsError"))
                s.detailsError = sentence;
            else
                s.readmeSaveError = sentence;
        });
        QCOMPARE(shownSections(sheet), (QStringList{"shared", "error"}));
        auto* address = sheet.findChild<TokenLabel*>(QStringLiteral("sharedAddress"));
        QTRY_COMPARE(address->shownLines(), QStringList{name});

        QWidget* errorSection = sheet.findChild<QWidget*>(QStringLiteral("errorSection"));
        QList<ErrorLine*> shown;
        for (ErrorLine* each : sheet.findChildren<ErrorLine*>()) {
            if (each->isVisibleTo(&sheet))
                shown << each;
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY(errorSection->isAncestorOf(shown.first()));
        QCOMPARE(shown.first()->text(), sentence);
        if (!line.isEmpty())
            QCOMPARE(shown.first()->objectName(), line);
        // Centred, as the backup's own failure is.
        const QRect text(shown.first()->label()->mapTo(errorSection, QPoint(0, 0)), shown.first()->label()->size());
        QVERIFY2(std::abs(text.center().x() - errorSection->width() / 2) < 20,
                 qPrintable(QStringLiteral("%1 in %2").arg(text.center().x()).arg(errorSection->width())));
    }

    // "Checking for newer changes on GitHub..." comes with a spinner of 12 points drawn across its frame, not a
    // dot beside the sentence.
    void checkingSpinnerIsFullSize()
    {
        SiteToBackUp site;
        Project& project = site.project;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("checking"));
        project.remoteURL = TestEnv::createHttpsRepo(name);
        project.isSynced = false; // no check of its own: the test sets the state
        m_api.on("GET", "/repos/" + name.toUtf8(), FakeHttpServer::json(200, R"({"private":true})"));
        BackupSheet sheet(site.objects.context(), project, placeholderSections());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().visibilityLoaded, TestSupport::gitWaitMs);
        sheet.model()->update([](BackupState& s) { s.isCheckingRemote = true; });
        QTRY_VERIFY(shownSections(sheet).contains(QStringLiteral("checking")));
        QCOMPARE(shownText(&sheet, "checkingText"), QStringLiteral("Checking for newer changes on GitHub..."));
        auto* section = sheet.findChild<QWidget*>(QStringLiteral("checkingSection"));
        auto* spinner = section->findChild<ProgressSpinner*>();
        QVERIFY(spinner && spinner->isVisibleTo(&sheet));
        QCOMPARE(spinner->size(), QSize(12, 12));
        // What it paints reaches across most of its frame.
        const QImage image = sheet.grab().toImage();
        const QRect frame(spinner->mapTo(&sheet, QPoint(0, 0)), spinner->size());
        const QColor ground = image.pixelColor(frame.topLeft() - QPoint(2, 0));
        QRect painted;
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green())
                        + std::abs(pixel.blue() - ground.blue()) > 24)
                    painted |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(painted.width() >= 9 && painted.height() >= 9,
                 qPrintable(QStringLiteral("painted %1 x %2").arg(painted.width()).arg(painted.height())));
    }

    // A later backup through the sheet: the progress row, then "Shared!" with the address and "Done", which
    // Return presses.
    void backUpThroughTheSheet()
    {
        SiteToBackUp site;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("later"));
        project.remoteURL = TestEnv::createHttpsRepo(name);
        project.isSynced = true;
        m_api.on("GET", "/repos/" + name.toUtf8(), FakeHttpServer::json(200, R"({"private":true})"));

        auto* sheet = new BackupSheet(objects.context(), project, placeholderSections());
        QPointer<BackupSheet> guard(sheet);
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->state().visibilityLoaded, TestSupport::gitWaitMs);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->state().isBackingUp);
        QVERIFY(shownSections(*sheet).contains(QStringLiteral("progress")));
        auto* cancel = sheet->findChild<StyledButton*>(QStringLiteral("cancelButton"));
        QCOMPARE(cancel->text(), QStringLiteral("Stop")); // the push can be stopped, not walked away from
        QVERIFY(cancel->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(guard);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->state().isComplete, TestSupport::gitWaitMs);
        QCOMPARE(shownSections(*sheet), QStringList{"shared"});
        QCOMPARE(shownText(sheet, "sharedAddress"), name);
        QVERIFY(!sheet->uploadButton()->isVisibleTo(sheet));
        QVERIFY(!objects.context().folderWatcher->isPaused());
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
        QVERIFY(objects.context().projectStore->project(project.id)->lastBackedUpAt);
    }

    // A push that hangs (a server that never answers) stops on the person's Stop: every process of it ends
    // and the sheet says so.
    void stopEndsAHangingPush()
    {
        QTcpServer silent; // takes connections and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        SiteToBackUp site;
        Project& project = site.project;
        project.remoteURL = QStringLiteral("https://127.0.0.1:%1/ann/hang.git").arg(silent.serverPort());
        project.isSynced = false; // no look at the cloud copy on opening
        auto* sheet = new BackupSheet(site.objects.context(), project, placeholderSections());
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->uploadButton()->isEnabled(), TestSupport::gitWaitMs);
        QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
        QVERIFY(sheet->state().isBackingUp);
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), TestSupport::gitWaitMs);
        QTcpSocket* connection = silent.nextPendingConnection();
        auto* stop = sheet->findChild<StyledButton*>(QStringLiteral("cancelButton"));
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->state().isBackingUp, 10000);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->state().errorMessage, std::optional<QString>(GitError::killed().errorDescription()));
        QCOMPARE(stop->text(), QStringLiteral("Cancel"));
        QVERIFY(stop->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(connection->state(), QAbstractSocket::UnconnectedState, 10000);
        delete sheet;
    }

    // Closing the sheet while the push runs loses nothing: the backup is recorded, its notice posted and the
    // watcher polls again.
    void closingWhilePushing()
    {
        SiteToBackUp site;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        objects.context().settings->setNotifyBackupSucceeded(true);
        project.name = TestEnv::uniqueName(QStringLiteral("Closed"));
        const QString name = QStringLiteral("team/") + TestEnv::uniqueName(QStringLiteral("closed"));
        project.remoteURL = TestEnv::createHttpsRepo(name, TestEnv::Host::Bitbucket);
        project.isSynced = false;

        auto* sheet = new BackupSheet(objects.context(), project);
        QPointer<BackupSheet> guard(sheet);
        sheet->show();
        sheet->backUp();
        QVERIFY(sheet->state().isBackingUp);
        sheet->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(objects.context().projectStore->project(project.id)->lastBackedUpAt,
                                 TestSupport::gitWaitMs);
        QVERIFY(!objects.context().folderWatcher->isPaused());
        QCOMPARE(noticesFor(project.name), QStringList{"“" + project.name + "” backed up to Bitbucket ✓"});
    }

    // Got the latest, then a teammate shared and a snapshot was made here: the refused share shows the diverged
    // card alone, never beside "You're up to date!".
    void refusedShareAfterGettingTheLatest()
    {
        SiteToBackUp site;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("latest"));
        site.project.remoteURL = TestEnv::createHttpsRepo(name);
        site.project.isSynced = true;
        push(site.repo, *site.project.remoteURL);
        m_api.on("GET", "/repos/" + name.toUtf8(), FakeHttpServer::json(200, R"({"private":true})"));
        BackupSheet sheet(site.objects.context(), site.project, placeholderSections());
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isCheckingRemote && !sheet.state().isLoadingVisibility,
                                 TestSupport::gitWaitMs);
        sheet.model()->update([](BackupState& s) { s.pullComplete = true; }); // "Get latest" has brought all down
        QVERIFY(shownSections(sheet).contains(QStringLiteral("upToDate")));

        GitFixture teammate(false);
        teammate.cloneFrom(*site.project.remoteURL);
        teammate.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Theirs"));
        push(teammate, *site.project.remoteURL);
        site.repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Mine"));
        QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isBackingUp && sheet.state().isDiverged, TestSupport::gitWaitMs);
        const QStringList shown = shownSections(sheet);
        QVERIFY2(shown.contains(QStringLiteral("diverged")) && !shown.contains(QStringLiteral("upToDate")),
                 qPrintable(shown.join(u',')));
    }

    // A first share whose name is taken by a public repository: the sentence and the offered name, no diverged
    // card; the offered name then shares, and the sheet shows the new address from the store.
    void firstShareWithATakenName()
    {
        SiteToBackUp site;
        GitFixture& repo = site.repo;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        project.name = TestEnv::uniqueName(QStringLiteral("Bakery"));
        const QString slug = Backup::repositoryName(project.name);
        m_api.on("GET", "/repos/ann/" + slug.toUtf8(), FakeHttpServer::json(200, R"({"private":false})"));
        m_api.on("GET", "/repos/ann/" + slug.toUtf8() + "-2", FakeHttpServer::json(404, "{}"));
        const QString remote = TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug + "-2");
        m_api.on("POST", "/user/repos", FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"clone_url", remote}}).toJson()));

        BackupSheet sheet(objects.context(), project, placeholderSections());
        sheet.show();
        QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isBackingUp && sheet.state().errorMessage, TestSupport::gitWaitMs);
        QCOMPARE(shownSections(sheet), (QStringList{"details", "bitbucketLink", "error"}));
        QVERIFY(!sheet.state().isDiverged);
        auto* offer = sheet.findChild<StyledButton*>(QStringLiteral("suggestedNameButton"));
        QVERIFY(offer->isVisibleTo(&sheet));
        QCOMPARE(offer->text(), "Use “" + slug + "-2” instead");

        QTest::mouseClick(offer, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().isComplete, TestSupport::gitWaitMs);
        QCOMPARE(shownSections(sheet), QStringList{"shared"});
        QCOMPARE(shownText(&sheet, "title"), QStringLiteral("Set up cloud sharing"));
        QCOMPARE(shownText(&sheet, "sharedAddress"), "ann/" + slug + "-2");
        QCOMPARE(repo.git({"remote", "get-url", "origin"}).trimmed(), remote);
    }

    // A sheet holding the record from before the project was shared (a screen that opened earlier) backs up to
    // the address the store has now: no new repository, and no free name is offered or taken.
    void sharedMeanwhileBacksUpToItsAddress()
    {
        SiteToBackUp site;
        AppObjects& objects = site.objects;
        const Project before = site.project; // no cloud address yet
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("meanwhile"));
        const QString remote = TestEnv::createHttpsRepo(name);
        objects.context().projectStore->markBackedUp(before.id, remote, QDateTime::currentDateTimeUtc());

        BackupSheet sheet(objects.context(), before, placeholderSections());
        sheet.show();
        sheet.model()->update([](BackupState& s) { s.suggestedRepositoryName = QStringLiteral("site-2"); });
        QVERIFY(!sheet.offersFreeName());
        QVERIFY(!sheet.findChild<StyledButton*>(QStringLiteral("suggestedNameButton"))->isVisibleTo(&sheet));
        sheet.useSuggestedName();
        QVERIFY(!sheet.state().isBackingUp);
        QCOMPARE(sheet.state().repositoryName, QString());

        sheet.backUp();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.state().isBackingUp, TestSupport::gitWaitMs);
        QVERIFY2(sheet.state().isComplete, qPrintable(sheet.state().errorMessage.value_or(QString())));
        QCOMPARE(TestEnv::httpsRepoBranchTip(name, QStringLiteral("main")), site.repo.head());
        QVERIFY(m_api.requests().isEmpty()); // nothing looked up or created on GitHub
        QCOMPARE(objects.context().projectStore->project(before.id)->remoteURL, std::optional<QString>(remote));
    }

    // A generated description that waits is saved through its section before the push, and a failed save
    // doesn't stop the backup.
    void pendingDescriptionGoesFirst_data()
    {
        QTest::addColumn<bool>("saves");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }

    void pendingDescriptionGoesFirst()
    {
        QFETCH(bool, saves);
        SiteToBackUp site;
        GitFixture& repo = site.repo;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("readme"));
        project.remoteURL = TestEnv::createHttpsRepo(name);
        int calls = 0;
        QString folder;
        BackupSheet::Sections sections;
        sections.saveReadme = [&](const AppContext&, const Project& p, BackupStateModel* model) -> QCoro::Task<bool> {
            ++calls;
            folder = p.path;
            if (saves) {
                repo.commitFile(QStringLiteral("README.md"), "# Site\n", QStringLiteral("Add project description"));
                model->update([](BackupState& s) { s.readmeSaved = true; });
            }
            co_return saves;
        };
        BackupSheet sheet(objects.context(), project, sections);
        sheet.show();
        sheet.model()->update([](BackupState& s) { s.readmeGenerated = true; });
        sheet.backUp();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().isComplete, TestSupport::gitWaitMs);
        QCOMPARE(calls, 1);
        QCOMPARE(folder, repo.path());
        const QString pushed = QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"),
                                                                     {"-C", TestEnv::httpsRepoFolder(name), "log", "-1", "--format=%s", "main"})
                                                     .out)
                                   .trimmed();
        QCOMPARE(pushed, saves ? QStringLiteral("Add project description") : QStringLiteral("First"));
        const QStringList sectionsAfter = saves ? QStringList{"readmeSaved", "shared"} : QStringList{"shared"};
        QCOMPARE(shownSections(sheet), sectionsAfter);
    }

    // On a screen lower than the sheet would be, the sheet stays on it: no taller than the screen's free height,
    // its sections scrolling and its buttons in sight; a sheet that grows while open moves up to stay on it.
    void fitsItsScreen()
    {
        SiteToBackUp site;
        site.project.remoteURL = TestEnv::createHttpsRepo(QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("fit")));
        BackupSheet::Sections sections = placeholderSections();
        sections.diverged = [](const AppContext&, const Project&, BackupStateModel*, QWidget*) -> QWidget* {
            auto* tall = new QWidget;
            tall->setFixedHeight(900);
            return tall;
        };
        BackupSheet sheet(site.objects.context(), site.project, sections);
        const QRect room = sheet.screen()->availableGeometry();
        QVERIFY(room.height() < 800 + 100); // the test screen is lower than the tallest sheet
        sheet.move(room.left() + 10, room.bottom() - 400);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.height(), 320);

        sheet.model()->update([](BackupState& s) { s.isDiverged = true; });
        QTRY_VERIFY(sheet.height() > 320);
        QTRY_VERIFY2(room.contains(sheet.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sheet.frameGeometry().x())
                         .arg(sheet.frameGeometry().y()).arg(sheet.frameGeometry().width()).arg(sheet.frameGeometry().height())));
        for (QWidget* button : {static_cast<QWidget*>(sheet.uploadButton()), sheet.findChild<QWidget*>(QStringLiteral("cancelButton"))}) {
            const QRect placed(button->mapTo(&sheet, QPoint(0, 0)), button->size());
            QTRY_VERIFY(sheet.rect().contains(placed));
        }
        QVERIFY(sheet.findChild<QScrollArea*>(QStringLiteral("sectionArea"))->verticalScrollBar()->maximum() > 0);
    }

    // A description refused because a README appeared meanwhile: the card goes, its sentence stays in sight in
    // the sheet through the backup, and the person's README is what goes up.
    void refusedDescriptionStaysInSight()
    {
        SiteToBackUp site;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        objects.context().settings->setApiKey(QStringLiteral("sk-test"));
        const QString name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("readme"));
        project.remoteURL = TestEnv::createHttpsRepo(name);
        BackupSheet sheet(objects.context(), project, BackupSheet::allSections());
        sheet.show();
        sheet.model()->update([](BackupState& s) {
            s.readmeGenerated = true;
            s.readmeContent = QStringLiteral("# From the AI");
        });
        QVERIFY(shownSections(sheet).contains(QStringLiteral("readme")));
        site.repo.commitFile(QStringLiteral("README.md"), "my own words\n", QStringLiteral("My README"));
        sheet.backUp();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().isComplete, TestSupport::gitWaitMs);
        QCOMPARE(shownSections(sheet), (QStringList{"shared", "error"}));
        auto* line = sheet.findChild<ErrorLine*>(QStringLiteral("readmeNotSavedLine"));
        QCOMPARE(line->text(), QString::fromUtf16(u"Couldn’t save the description. A README is already in the project "
                                                  u"folder, so it was left as it is."));
        QVERIFY(line->isVisibleTo(&sheet));
        QCOMPARE(site.repo.read(QStringLiteral("README.md")), QByteArray("my own words\n"));
        objects.context().settings->setApiKey(QString());
    }

    // A section asks for the connect sheet through the record; connecting closes the backup sheet, closing the
    // connect sheet only clears the request.
    void connectSheetOnRequest()
    {
        AppObjects objects;
        withoutAIKey(objects);
        connectAccounts(objects);
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        QPointer<QDialog> shown;
        QUuid askedFor;
        std::function<void()> onConnected;
        BackupSheet::Sections sections;
        sections.connectBitbucket = [&](const AppContext&, const Project& p, std::function<void()> connected,
                                        QWidget* parent) -> QDialog* {
            askedFor = p.id;
            onConnected = std::move(connected);
            shown = new QDialog(parent);
            return shown;
        };
        auto* sheet = new BackupSheet(objects.context(), project, sections);
        QPointer<BackupSheet> guard(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        const auto ask = [&] { sheet->model()->update([](BackupState& s) { s.showConnectBitbucketRepo = true; }); };

        ask();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(askedFor, project.id);
        shown->reject();
        QVERIFY(!sheet->state().showConnectBitbucketRepo);
        QVERIFY(guard);

        ask();
        QVERIFY(shown && shown->isVisible());
        onConnected();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
    }

    // The first backup on this computer asks for the public name; cancelling changes nothing, confirming stores
    // the trimmed name, sets git's global name and starts the backup without another press.
    void publicNamePrompt()
    {
        TestEnv::runProcess(QStringLiteral("git"), {"config", "--global", "user.name", "Ann Baker"});
        SiteToBackUp site;
        AppObjects& objects = site.objects;
        Project& project = site.project;
        AppSettings* settings = objects.context().settings;
        settings->setHasConfirmedSnapshotIdentity(false);
        project.remoteURL = TestEnv::createHttpsRepo(QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("named")));

        BackupSheet sheet(objects.context(), project);
        sheet.show();
        sheet.backUp();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.namePrompt(), TestSupport::gitWaitMs);
        PublicNamePrompt* prompt = sheet.namePrompt();
        QVERIFY(!sheet.state().isBackingUp);
        // Every line of its texts whole: the prompt is as tall as its wrapped lines.
        QVERIFY(QTest::qWaitForWindowExposed(prompt));
        for (QLabel* label : prompt->findChildren<QLabel*>()) {
            if (label->isVisible() && label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
        QCOMPARE(prompt->nameField()->text(), QStringLiteral("ann"));
        QVERIFY(qobject_cast<TextField*>(prompt->nameField()->parentWidget())); // the kit's field, like every other
        QCOMPARE(prompt->nameField()->placeholderText(), QStringLiteral("e.g. @ann"));
        QVERIFY(prompt->showsCurrentName());
        QCOMPARE(shownText(prompt, "currentName"), QStringLiteral("Ann Baker"));
        QVERIFY(!prompt->showsGitHubNameButton());
        // The step says what it changes besides the snapshots of this project: git's global name.
        QVERIFY(shownText(prompt, "globalNameNote").contains(QString::fromUtf16(u"global “user.name” in ~/.gitconfig")));
        QTest::keyClick(prompt, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.namePrompt(), TestSupport::gitWaitMs);
        QVERIFY(!sheet.state().showIdentityPrompt);
        QVERIFY(!settings->hasConfirmedSnapshotIdentity());
        QVERIFY(!sheet.state().isBackingUp);

        sheet.backUp();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.namePrompt(), TestSupport::gitWaitMs);
        prompt = sheet.namePrompt();
        prompt->nameField()->clear();
        QTest::keyClicks(prompt->nameField(), QStringLiteral("   "));
        QVERIFY(!prompt->continueButton()->isEnabled());
        QVERIFY(prompt->showsGitHubNameButton());
        QTest::mouseClick(prompt->gitHubNameButton(), Qt::LeftButton);
        QCOMPARE(prompt->nameField()->text(), QStringLiteral("ann"));
        QVERIFY(!prompt->showsGitHubNameButton());
        prompt->nameField()->clear();
        QTest::keyClicks(prompt->nameField(), QStringLiteral("  Ann B  "));
        QVERIFY(prompt->continueButton()->isEnabled());
        QSignalSpy written(settings, &AppSettings::snapshotNameWriteFinished);
        QTest::keyClick(prompt, Qt::Key_Return);
        QCOMPARE(settings->snapshotName(), QStringLiteral("Ann B"));
        QVERIFY(settings->hasConfirmedSnapshotIdentity());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.state().isComplete, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), TestSupport::gitWaitMs);
        QCOMPARE(QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {"config", "--global", "user.name"}).out).trimmed(),
                 QStringLiteral("Ann B"));
    }

private:
    FakeHttpServer m_api;
};

VK_WIDGET_TEST_MAIN(BackupSheetTest)
#include "test_backup_sheet.moc"
