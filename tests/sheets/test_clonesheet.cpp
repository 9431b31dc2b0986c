// The clone sheet as a person uses it: the hint under the address, the destination from a folder panel, the
// fork notice, a clone against the HTTPS git server, and a running clone that is stopped, not walked away from.
#include "support/WidgetTestMain.h"
#include "design/TextField.h"
#include "git/GitError.h"
#include "SheetTestSupport.h"
#include "design/StyledButton.h"
#include "design/FolderPanels.h"
#include "design/SheetParts.h"
#include "services/GitHubService.h"
#include "sheets/cloud/CloneSheet.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/TokenLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Stands in for the system's folder dialog, which a test can't operate. It answers at once with a
// fixed folder and keeps the texts it was asked with.
class AnsweringPanels : public FolderPanels {
public:
    explicit AnsweringPanels(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QString> chooseFolder(const QString& title, const QString& message) override
    {
        // One call adds two entries, the title and then the message, so a list of exactly two also
        // proves that the panel was opened once.
        titles << title << message;
        return m_folder;
    }
    // Answers with no folders and records nothing, so a call to it would not show in titles.
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override { return std::nullopt; }
    QStringList titles;

private:
    QString m_folder;
};

// Gives an empty string both when the label is missing and when it is hidden, so comparing with ""
// means "the person sees no such text". isVisibleTo asks whether the label would show if the sheet
// did, which lets it work on sheets that are never shown.
QString shownText(QWidget* sheet, const char* name)
{
    auto* text = sheet->findChild<TokenLabel*>(QLatin1String(name));
    return text && text->isVisibleTo(sheet) ? text->text() : QString();
}

} // namespace

// Works the sheet through its widgets, found by object name, and through its public calls. Tests
// that only look at the form build the sheet on the stack and never show it. Those where the sheet
// may close itself create it on the heap and watch it with a QPointer.
class CloneSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::httpsHost(TestEnv::Host::GitHub));
        // The plain host name is enough here, because no test in this class downloads from
        // Bitbucket. The address in hostHint_data is built from the same call, so the two still
        // match.
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        Endpoints::set(QStringLiteral("githubApiBase"), m_api.baseUrl());
        GitHubService::setForkSettleDelay(std::chrono::milliseconds(0));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    void init()
    {
        // connectGitHub and the naming-style test write to the settings, so every test has to
        // begin from the defaults.
        TestSupport::clearStoredSettings();
        // A new object for each test starts with an empty titles list, which
        // destinationFromThePanel compares as a whole.
        m_panels = std::make_shared<AnsweringPanels>(m_parent.path());
        FolderPanels::setInstance(m_panels);
        m_api.clearRoutes();
        m_api.clearRequests();
    }

    void cleanup() { FolderPanels::setInstance(nullptr); }

    // The hint and the button are judged separately. A third host gets the "works with" hint and
    // can still be cloned, while an address with only an owner looks like GitHub and can't be,
    // because it names no repository.
    void hostHint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("githubConnected");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("clonable"); // with a destination chosen
        const QString gh = TestEnv::httpsHost(TestEnv::Host::GitHub);
        const QString works = "VimboKelve works with " + TestEnv::hostName(TestEnv::Host::GitHub) + " and "
            + TestEnv::hostName(TestEnv::Host::Bitbucket) + " URLs";
        QTest::newRow("empty") << "" << true << "" << false;
        // Nothing is said about the first few characters, so a person isn't corrected while
        // starting to type. "owner/repo" in the next row is long enough to get a hint.
        QTest::newRow("three characters") << "abc" << true << "" << false;
        QTest::newRow("shorthand") << "owner/repo" << true << works << false;
        QTest::newRow("github connected") << "https://" + gh + "/ann/site" << true << "Looks like a GitHub project" << true;
        QTest::newRow("github not connected") << "https://" + gh + "/ann/site" << false
                                              << "Connect to GitHub in Settings first" << true;
        QTest::newRow("upper-case host") << "https://" + gh.toUpper() + "/ann/site" << true
                                         << "Looks like a GitHub project" << true;
        // The flag covers GitHub only. Bitbucket is never connected in this test, so its hint asks
        // for that even though the flag is true.
        QTest::newRow("bitbucket not connected") << "https://" + TestEnv::hostName(TestEnv::Host::Bitbucket) + "/t/r"
                                                 << true << "Connect to Bitbucket in Settings first" << true;
        QTest::newRow("scp form of a third host") << "git@example.com:team/site.git" << true << works << true;
        QTest::newRow("owner only") << "https://" + gh + "/ann" << true << "Looks like a GitHub project" << false;
    }

    void hostHint()
    {
        QFETCH(QString, typed);
        QFETCH(bool, githubConnected);
        QFETCH(QString, hint);
        QFETCH(bool, clonable);
        AppObjects objects;
        connectGitHub(objects, githubConnected);
        CloneSheet sheet(objects.context());
        sheet.setRepoURL(typed);
        QCOMPARE(shownText(&sheet, "hostHint"), hint);
        // The button also needs a destination. Choosing one here leaves the address as the only
        // thing that decides whether it is enabled.
        sheet.chooseDestination();
        QCOMPARE(sheet.findChild<StyledButton*>(QStringLiteral("cloneButton"))->isEnabled(), clonable);
    }

    void destinationFromThePanel()
    {
        AppObjects objects;
        CloneSheet sheet(objects.context());
        auto* choose = sheet.findChild<StyledButton*>(QStringLiteral("chooseButton"));
        QTest::mouseClick(choose, Qt::LeftButton);
        QCOMPARE(m_panels->titles, (QStringList{QStringLiteral("Choose where to save the project"),
                                                QStringLiteral("The project will be downloaded into a new folder here.")}));
        // No address has been typed yet, so there is no name to suggest and the folder falls back
        // to "project".
        QCOMPARE(sheet.destinationPath(), m_parent.filePath(QStringLiteral("project")));
        // The name is taken when the folder is chosen; a later address doesn't change it.
        sheet.setRepoURL(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/site.git"));
        QCOMPARE(sheet.destinationPath(), m_parent.filePath(QStringLiteral("project")));
        // Choosing again takes the name afresh: "/ann/site.git" now gives "site" inside the same
        // parent.
        sheet.chooseDestination();
        QCOMPARE(sheet.destinationPath(), m_parent.filePath(QStringLiteral("site")));
    }

    void forkNoticeAtEachLevel_data()
    {
        QTest::addColumn<NamingStyle>("style");
        QTest::addColumn<QString>("notice");
        // Only the opening words differ between the two styles, so the remainder is shared. It
        // begins with a space and spells "Bob" as the address does.
        const QString rest = QString::fromUtf16(u" Bob. We’ll save your own copy to your GitHub so you can make changes and share.");
        QTest::newRow("friendly") << NamingStyle::vimbo << "This belongs to" + rest;
        QTest::newRow("git") << NamingStyle::git << "This repo belongs to" + rest;
    }

    void forkNoticeAtEachLevel()
    {
        QFETCH(NamingStyle, style);
        QFETCH(QString, notice);
        AppObjects objects;
        connectGitHub(objects, true);
        // Set before the sheet is built, so the sheet has the style from the start.
        objects.context().settings->setNamingStyle(style);
        CloneSheet sheet(objects.context());
        sheet.setRepoURL(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/Bob/site"));
        QVERIFY(sheet.isSomeoneElsesRepo());
        QCOMPARE(shownText(&sheet, "forkNotice"), notice);
        // The fork notice and the history hint take turns: a stranger's address shows the first,
        // the user's own shows the second, and never both.
        QVERIFY(!sheet.findChild<QWidget*>(QStringLiteral("historyHint"))->isVisibleTo(&sheet));
        // Replacing the address in the same sheet must work the ownership out again, not keep the
        // earlier answer.
        sheet.setRepoURL(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/site"));
        QCOMPARE(shownText(&sheet, "forkNotice"), QString());
        QVERIFY(sheet.findChild<QWidget*>(QStringLiteral("historyHint"))->isVisibleTo(&sheet));
    }

    // Goes through a whole download by keyboard. The Return key has two jobs here: it starts the
    // clone while the form is filled in, and closes the sheet once the download is complete.
    void clonesAndStaysOpen()
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("sheet"));
        const QString url = TestEnv::createHttpsRepo(QStringLiteral("ann/") + name);
        GitFixture source;
        source.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        source.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), url, QStringLiteral("HEAD:refs/heads/main")});

        AppObjects objects;
        const qsizetype projectsBefore = objects.context().projectStore->projects().size();
        connectGitHub(objects, true);
        QList<Project> cloned;
        // On the heap because the sheet destroys itself when it is finished; a sheet on the stack
        // would then be destroyed twice. The callback collects into a list, so a second call for
        // the same download would be noticed.
        auto* sheet = new CloneSheet(objects.context(), [&](const Project& project) { cloned << project; });
        QPointer<CloneSheet> guard(sheet);
        sheet->show();
        auto* address = sheet->findChild<QLineEdit*>(QStringLiteral("repoURL"));
        QVERIFY(qobject_cast<TextField*>(address->parentWidget())); // the kit's field, like every other
        // Types into the real field one key at a time, where other tests call setRepoURL, so the
        // sheet has to follow the field's own changes.
        QTest::keyClicks(address, QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/") + name);
        sheet->chooseDestination();
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        QCOMPARE(cloned.size(), 1);
        // The folder is the panel's answer plus the last segment of the typed address.
        QCOMPARE(cloned.first().path, m_parent.filePath(name));
        QVERIFY(!sheet->isCloning());
        QCOMPARE(shownText(sheet, "successText"), QStringLiteral("Project downloaded!"));
        QVERIFY(!sheet->findChild<StyledButton*>(QStringLiteral("cloneButton"))->isVisibleTo(sheet));
        QVERIFY(!address->isEnabled());
        QVERIFY(guard); // stays open until "Done"
        QTest::keyClick(sheet, Qt::Key_Return);
        // Waits with the event loop running, as the sheet may be deleted only after the key press
        // has been handled. The pointer turns null once the sheet is really gone, not merely
        // hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
        QCOMPARE(objects.context().projectStore->projects().size(), projectsBefore + 1);
    }

    void runningCloneStaysOpen()
    {
        // The fork request never answers, so the sheet stays busy.
        m_api.on("POST", "/repos/bob/slow/forks", FakeHttpServer::Reply{200, {}, {}, true});
        AppObjects objects;
        connectGitHub(objects, true);
        // On the heap and watched, so that if Escape did close and delete the sheet, the guard
        // check below would report it instead of the test touching a dead object.
        auto* sheet = new CloneSheet(objects.context());
        QPointer<CloneSheet> guard(sheet);
        sheet->show();
        sheet->setRepoURL(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/bob/slow"));
        sheet->chooseDestination();
        sheet->startClone();
        QVERIFY(sheet->isCloning());
        QCOMPARE(shownText(sheet, "statusMessage"), QStringLiteral("Saving your own copy..."));
        // The request must have reached the server before the test goes on, otherwise dropHanging
        // would find no connection to drop.
        QTRY_COMPARE_WITH_TIMEOUT(m_api.requests().size(), 1, TestSupport::gitWaitMs);
        QCOMPARE(sheet->findChild<StyledButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Stop"));
        // Escape must not close the sheet while a clone is running, as its button already reads
        // "Stop" and not "Cancel".
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(guard);
        QVERIFY(sheet->isVisible());
        // The request fails once its connection goes, and the clone ends before the sheet does.
        m_api.dropHanging();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isCloning(), TestSupport::gitWaitMs);
        delete sheet;
    }

    // A download that hangs (a server that never answers) stops on the person's Stop: git and its helpers end,
    // the half-made folder goes and the form is back.
    void stopEndsAHangingDownload()
    {
        // listen is given no port, so the system picks a free one. git can connect but its TLS
        // handshake gets no reply, which keeps the download hanging for as long as the test needs.
        QTcpServer silent; // takes connections and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString silentHost = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        Endpoints::set(QStringLiteral("githubWebHost"), silentHost);
        // A failed check returns from the function early. The guard puts the endpoint back in that
        // case too, so later tests don't talk to the silent server.
        const auto restore = qScopeGuard([] {
            Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::httpsHost(TestEnv::Host::GitHub));
        });
        AppObjects objects;
        connectGitHub(objects, true); // the person's own repository: nothing to fork
        CloneSheet sheet(objects.context());
        sheet.show();
        sheet.setRepoURL(QStringLiteral("https://") + silentHost + QStringLiteral("/ann/hang"));
        sheet.chooseDestination();
        const QString destination = sheet.destinationPath();
        sheet.startClone();
        QVERIFY(sheet.isCloning());
        // Stop should hit a download that is under way. Waiting for the connection shows that git
        // has started and reached the server.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), TestSupport::gitWaitMs);
        // The socket belongs to the server object and is deleted with it, so it must not be
        // deleted here.
        QTcpSocket* connection = silent.nextPendingConnection();
        auto* stop = sheet.findChild<StyledButton*>(QStringLiteral("cancelButton"));
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isCloning(), 10000);
        QVERIFY(sheet.isVisible());
        // A stop is reported with the text for a killed git process, which sets it apart from a
        // network failure.
        QCOMPARE(sheet.errorMessage(), std::optional<QString>(GitError::killed().errorDescription()));
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(stop->text(), QStringLiteral("Cancel"));
        // The far end of this connection is held by git or one of its helpers. It closes when that
        // process ends, so this shows that no helper is left running in the background.
        QTRY_COMPARE_WITH_TIMEOUT(connection->state(), QAbstractSocket::UnconnectedState, 10000);
    }

    // After a failure the person should be able to correct the address or try again. The address,
    // the destination and the enabled button all stay, while the folder and the project record
    // must not exist.
    void failureShowsSentenceAndKeepsTheForm()
    {
        AppObjects objects;
        const qsizetype projectsBefore = objects.context().projectStore->projects().size();
        connectGitHub(objects, true);
        CloneSheet sheet(objects.context());
        const QString typed = QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/")
            + TestEnv::uniqueName(QStringLiteral("missing"));
        sheet.setRepoURL(typed);
        sheet.chooseDestination();
        const QString destination = sheet.destinationPath();
        sheet.startClone();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isCloning(), TestSupport::gitWaitMs);
        QVERIFY(sheet.errorMessage().has_value());
        // The label must show the same sentence that the sheet reports through errorMessage.
        QCOMPARE(shownText(&sheet, "errorText"), *sheet.errorMessage());
        QCOMPARE(sheet.repoURL(), typed);
        QCOMPARE(sheet.destinationPath(), destination);
        QVERIFY(!QFileInfo::exists(destination));
        QVERIFY(sheet.findChild<StyledButton*>(QStringLiteral("cloneButton"))->isEnabled());
        QCOMPARE(objects.context().projectStore->projects().size(), projectsBefore);
    }

private:
    // Signs in as "ann" by writing the token and user name to the settings, or empties both for
    // "not connected". Callers do this before they create the sheet. The name decides ownership,
    // so "/ann/..." is the user's own and "/bob/..." leads to a fork.
    static void connectGitHub(AppObjects& objects, bool connected)
    {
        objects.context().settings->setGithubToken(connected ? TestEnv::gitToken() : QString());
        objects.context().settings->setGithubUsername(connected ? QStringLiteral("ann") : QString());
    }

    FakeHttpServer m_api;
    QTemporaryDir m_parent;
    // Shared with the FolderPanels instance, so a test can read the recorded titles after the
    // sheet has used the panel.
    std::shared_ptr<AnsweringPanels> m_panels;
};

VK_WIDGET_TEST_MAIN(CloneSheetTest)
#include "test_clonesheet.moc"
