// The Bitbucket and web publishing panes against the Bitbucket fake, the FTP server and sshd of the test
// environment, with its keyring.
#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "design/Motion.h"
#include "platform/Endpoints.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/publish/PublishAfterSnapshot.h"
#include "sheets/publish/PublishFlow.h"
#include "screens/settings/BitbucketPane.h"
#include "screens/settings/PublishingPane.h"
#include "screens/settings/SettingsControls.h"
#include "services/FTPSettings.h"
#include "services/FTPService.h"
#include "PaneHost.h"
#include "support/FakeHttpServer.h"
#include "services/HttpClient.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ErrorLine.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include "design/Alert.h"
#include <QSignalSpy>
#include <QScopeGuard>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

// Drives the two panes through their named fields and buttons, then checks what they show and what
// a fresh settings object reads back. For each case, init empties the stored settings and the
// keyring, resets the shared fake server and builds new application objects; cleanup takes the
// pane down before those objects. A case shows a pane, types a draft, clicks, and waits for the
// pane's finished signal. Secrets reach the keyring asynchronously, so cases wait for
// whenSecretsWritten before they read the settings again or end.
Q_DECLARE_METATYPE(FTPProtocol)

namespace {
const QString kBitbucketToken = QStringLiteral("ATATT3abcdefghijklmnop"); // 22 characters

// Opens the store anew for each call, so it reads what was written there and not what an
// AppSettings object holds in memory. An empty value also compares equal to QString(), so callers
// can't tell it from a missing one.
QString stored(const QString& key)
{
    return UserDefaults::open()->value(key).toString();
}
}

class ConnectionsTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_server;
    // Built again for each case by init. The pane works on the settings inside it, so m_host must
    // let go of the pane before this is reset; the member order gives the same sequence when the
    // test object is destroyed.
    std::unique_ptr<AppObjects> m_objects;
    PaneHost m_host;

    // The pointer is good only from init to cleanup, as it belongs to the current m_objects.
    AppSettings* settings() { return m_objects->context().settings; }
    template <typename T = QWidget> T* find(const char* name) { return m_host.find<T>(name); }
    bool shown(const char* name) { return m_host.shown(name); }
    // A second call in one case replaces the host window and deletes the first pane with it, so
    // pointers from the earlier call, and widgets found in it, must not be used afterwards.
    template <typename Pane> Pane* show() { return m_host.show<Pane>(700, 900, settings()); }
    // Types `text`; what keys cannot type (line breaks, letters beyond ASCII) arrives pasted.
    void type(const char* field, const QString& text)
    {
        auto* edit = find<QLineEdit>(field);
        edit->clear();
        // " al \n" and "tëam" fail this check and are pasted; "team" passes and is typed. An empty
        // text passes too, types nothing, and so leaves the field cleared.
        const bool typeable = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128 && c != u'\n'; });
        if (!typeable) {
            edit->setFocus();
            QGuiApplication::clipboard()->setText(text);
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    // The settings as the next start reads them.
    std::unique_ptr<AppSettings> restarted()
    {
        // A second settings object beside the one the pane uses, filled only from what was stored.
        // Wait for whenSecretsWritten first, or a token or password still on its way to the
        // keyring may be missing here.
        auto s = std::make_unique<AppSettings>();
        // QVERIFY leaves its function with a plain return, which a function returning a value does
        // not allow, so it sits in a lambda. A load that fails marks the case as failed, and s is
        // returned all the same.
        [&] { QVERIFY(QCoro::waitFor(s->whenLoaded(std::chrono::seconds(20)))); }();
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before anything that touches settings, keyring or the known hosts file, since the
        // cases clear and overwrite all three.
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true);
        // With the server's key known beforehand, the SFTP cases run without the host key
        // question. Only newServerKeyIsAskedAbout takes the file away, and it puts it back.
        QVERIFY(TestEnv::trustSshServer(FTPService::knownHostsFile()));
    }
    void init()
    {
        // The stores are emptied before AppObjects is built further down, because its settings
        // load from them; the other way round, a case would start with the values of the one
        // before.
        auto defaults = UserDefaults::open();
        defaults->clear();
        defaults->sync();
        for (const char* account : {"bitbucket-token", "ftp-username", "ftp-password"})
            QVERIFY(QCoro::waitFor(KeychainHelper::remove(account)));
        // The panes' requests go to the fake server under this prefix, which is why the routes and
        // the expected paths start with /2.0.
        Endpoints::set(QStringLiteral("bitbucketApiBase"), m_server.baseUrl() + "/2.0");
        // One server serves all the cases. Without clearing, an old route could answer, and the
        // checks on the number and paths of requests would count those of earlier cases.
        m_server.clearRoutes();
        m_server.clearRequests();
        m_objects = std::make_unique<AppObjects>();
        QVERIFY(QCoro::waitFor(settings()->whenLoaded(std::chrono::seconds(20))));
    }
    void cleanup()
    {
        // A request a case started ends before the next case looks for requests in flight.
        QTRY_COMPARE_WITH_TIMEOUT(Http::requestsInFlight(), 0, TestSupport::gitWaitMs);
        // The pane goes first: it was given a pointer to the settings that m_objects owns.
        m_host.reset();
        m_objects.reset();
    }

    // Trimmed values go out; the answer decides what is stored and whether it shows as verified.
    void bitbucketConnect_data()
    {
        // The last three columns are what must be stored. Only the 200 answer replaces the typed
        // "team" with the slug and name it carries; after 404 and 401 the typed text serves as
        // both.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("verified");
        QTest::newRow("found") << 200 << "team-slug" << "Team Name" << true;
        QTest::newRow("not found: stored as typed, not verified") << 404 << "team" << "team" << false;
        QTest::newRow("refused: not verified") << 401 << "team" << "team" << false;
    }
    void bitbucketConnect()
    {
        QFETCH(int, status);
        QFETCH(QString, workspace);
        QFETCH(QString, displayName);
        QFETCH(bool, verified);
        // The slug in the answer differs from the typed workspace on purpose: had both been
        // "team", the case could not tell which of the two was stored.
        m_server.on("GET", "/2.0/workspaces/team",
                    status == 200 ? FakeHttpServer::json(200, R"({"slug":"team-slug","name":"Team Name"})")
                                  : FakeHttpServer::json(status, R"({"error":{"message":"no"}})"));
        auto* pane = show<BitbucketPane>();
        QTest::mouseClick(find<QAbstractButton>("bitbucketHaveAccountButton"), Qt::LeftButton);
        type("bitbucketUserField", QStringLiteral(" al \n"));
        type("bitbucketWorkspaceField", QStringLiteral("  team "));
        // 19 characters and two blanks make 21 typed, yet the button must stay off, as the blanks
        // don't count towards the length. The full 22 characters with a blank on each side then
        // turn it on.
        type("bitbucketTokenField", kBitbucketToken.left(19) + "  ");
        QVERIFY(!find<QAbstractButton>("bitbucketConnectButton")->isEnabled());
        type("bitbucketTokenField", QStringLiteral(" ") + kBitbucketToken + " ");
        QVERIFY(find<QAbstractButton>("bitbucketConnectButton")->isEnabled());
        // The spy is set up before the click so that no signal can come too early for it.
        QSignalSpy finished(pane, &BitbucketPane::checkFinished);
        QTest::mouseClick(find<QAbstractButton>("bitbucketConnectButton"), Qt::LeftButton);
        // Checked before the event loop runs again: the click itself must put the pane into its
        // checking state.
        QVERIFY(pane->isValidating());
        QVERIFY(shown("bitbucketSpinner"));
        QVERIFY(finished.wait(20000));
        // True in all three rows, also for 404 and 401: the flag says that the answer was taken
        // and the values stored, not that the workspace was verified. It is false when the answer
        // is discarded, as in bitbucketFieldsChangedDuringCheck.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!m_server.requests().isEmpty());
        for (const auto& request : m_server.requests())
            QCOMPARE(request.path, QByteArray("/2.0/workspaces/team"));
        QCoro::waitFor(settings()->whenSecretsWritten());

        auto s = restarted();
        QCOMPARE(s->bitbucketToken(), kBitbucketToken);
        QCOMPARE(s->bitbucketWorkspace(), workspace);
        QCOMPARE(s->bitbucketDisplayName(), displayName);
        QCOMPARE(s->bitbucketUsername(), QStringLiteral("al"));
        QCOMPARE(s->bitbucketVerified(), verified);
        QVERIFY(shown("bitbucketDisconnectButton"));
        QCOMPARE(find<QLabel>("bitbucketFirstLine")->text(), displayName);
        QCOMPARE(find<QLabel>("bitbucketUserLine")->text(), QStringLiteral("@al"));
        QCOMPARE(shown("bitbucketUnverified"), !verified);
        QCOMPARE(find<SymbolView>("bitbucketStatusIcon")->symbol(),
                 verified ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));

        // Disconnecting has to clear both places: the token in the keyring, which is removed
        // asynchronously and therefore waited for, and the workspace in the plain settings.
        QTest::mouseClick(find<QAbstractButton>("bitbucketDisconnectButton"), Qt::LeftButton);
        QCoro::waitFor(settings()->whenSecretsWritten());
        QCOMPARE(QCoro::waitFor(KeychainHelper::load("bitbucket-token")), std::nullopt);
        QVERIFY(shown("bitbucketHaveAccountButton"));
        QCOMPARE(stored("vimbokelve.bitbucket.workspace"), QString());
    }

    // Fields changed while the check runs: the answer is discarded and nothing is stored.
    void bitbucketFieldsChangedDuringCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("workspace edited") << "workspace";
        QTest::newRow("token emptied") << "token";
        QTest::newRow("back pressed") << "back";
    }
    void bitbucketFieldsChangedDuringCheck()
    {
        QFETCH(QString, change);
        m_server.on("GET", "/2.0/workspaces/team", FakeHttpServer::json(200, R"({"slug":"team","name":"Team"})"));
        auto* pane = show<BitbucketPane>();
        QTest::mouseClick(find<QAbstractButton>("bitbucketHaveAccountButton"), Qt::LeftButton);
        type("bitbucketWorkspaceField", QStringLiteral("team"));
        type("bitbucketTokenField", kBitbucketToken);
        QSignalSpy finished(pane, &BitbucketPane::checkFinished);
        QTest::mouseClick(find<QAbstractButton>("bitbucketConnectButton"), Qt::LeftButton);
        // The change falls between the click and the wait for the answer. Typing "2" turns the
        // workspace into "team2", so the answer about "team" no longer fits the fields.
        if (change == "workspace")
            QTest::keyClicks(find<QLineEdit>("bitbucketWorkspaceField"), QStringLiteral("2"));
        else if (change == "token")
            find<QLineEdit>("bitbucketTokenField")->clear();
        else
            QTest::mouseClick(find<QAbstractButton>("bitbucketBackButton"), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        // The signal still comes for a discarded answer, with false, so whoever waits for it is
        // not left hanging.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!settings()->isBitbucketConnected());
        QCOMPARE(stored("vimbokelve.bitbucket.workspace"), QString());
        QCOMPARE(QCoro::waitFor(KeychainHelper::load("bitbucket-token")), std::nullopt);
        // Step 1 is the form with the fields, which stays open after an edit; only the back button
        // leads to step 0.
        QCOMPARE(pane->step(), change == "back" ? 0 : 1);
        QVERIFY(!pane->isValidating());
    }

    // A workspace with other characters is refused before anything is sent.
    void bitbucketWorkspaceChecked_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("valid");
        // The refused texts would change the request, as the workspace becomes part of its path:
        // "team/../x" can resolve to "x", what follows "?" becomes a query, and "te%61m" decodes
        // to "team".
        QTest::newRow("plain") << "my.team_1-a" << true;
        QTest::newRow("slash") << "team/../x" << false;
        QTest::newRow("query") << "team?x=1" << false;
        QTest::newRow("inner blank") << "my team" << false;
        QTest::newRow("percent") << "te%61m" << false;
        QTest::newRow("non-ascii") << "tëam" << false;
    }
    void bitbucketWorkspaceChecked()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, valid);
        QCOMPARE(BitbucketPane::isValidWorkspace(workspace), valid);
        // An accepted workspace ends here: no route is set for it, and sending it is
        // bitbucketConnect's concern.
        if (valid)
            return;
        show<BitbucketPane>();
        QTest::mouseClick(find<QAbstractButton>("bitbucketHaveAccountButton"), Qt::LeftButton);
        type("bitbucketWorkspaceField", workspace);
        type("bitbucketTokenField", kBitbucketToken);
        QTest::mouseClick(find<QAbstractButton>("bitbucketConnectButton"), Qt::LeftButton);
        QVERIFY(shown("bitbucketError"));
        QCOMPARE(Http::requestsInFlight(), 0); // the check ended without asking
        QCOMPARE(m_server.requests().size(), 0);
        QVERIFY(!settings()->isBitbucketConnected());
    }

    // Port defaults follow protocol changes; custom ports stay. Picking FTP asks every time.
    void protocolAndPort_data()
    {
        // afterSftp is the port once SFTP is picked, afterFtp the port once FTP is picked again
        // after that. An empty field counts as a default, and so does " 21 " with its blanks,
        // while 2222 survives both changes.
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("afterSftp");
        QTest::addColumn<QString>("afterFtp");
        QTest::newRow("empty") << "" << "22" << "21";
        QTest::newRow("ftp default") << "21" << "22" << "21";
        QTest::newRow("sftp default") << "22" << "22" << "21";
        QTest::newRow("custom") << "2222" << "2222" << "2222";
        QTest::newRow("blanks around a default") << " 21 " << "22" << "21";
    }
    void protocolAndPort()
    {
        QFETCH(QString, port);
        QFETCH(QString, afterSftp);
        QFETCH(QString, afterFtp);
        auto* pane = show<PublishingPane>();
        // A new draft starts on FTP with the warning line under it but without the alert, which
        // opens only when the user picks FTP.
        QVERIFY(pane->draftProtocol() == FTPProtocol::ftp);
        QVERIFY(shown("ftpWarningLine"));
        QVERIFY(find<TintedBox>("ftpWarningLine")->findChild<ErrorLine*>()); // the kit's warning line
        QVERIFY(!pane->warning());
        type("ftpPortField", port);
        QTest::mouseClick(find<QAbstractButton>("sftpSegment"), Qt::LeftButton);
        QCOMPARE(pane->draftPort(), afterSftp);
        QVERIFY(!pane->warning());
        QVERIFY(!shown("ftpWarningLine"));
        QTest::mouseClick(find<QAbstractButton>("ftpSegment"), Qt::LeftButton);
        QCOMPARE(pane->draftPort(), afterFtp);
        QVERIFY(pane->warning());
        QCOMPARE(pane->warning()->text(), QStringLiteral("FTP is not secure"));
        // Declining in the alert acts like picking SFTP, port included: a 21 becomes 22, and 2222
        // stays.
        pane->warning()->findChild<QAbstractButton*>("useSftpButton")->click();
        QTRY_VERIFY(!pane->warning());
        QVERIFY(pane->draftProtocol() == FTPProtocol::sftp);
        QCOMPARE(pane->draftPort(), afterFtp == "21" ? QStringLiteral("22") : afterFtp);
        // FTP is picked a second time to show that the alert comes again; the next line needs it
        // to be open.
        QTest::mouseClick(find<QAbstractButton>("ftpSegment"), Qt::LeftButton);
        pane->warning()->findChild<QAbstractButton*>("continueFtpButton")->click();
        QTRY_VERIFY(!pane->warning());
        QVERIFY(pane->draftProtocol() == FTPProtocol::ftp);
        // Nothing of the draft reached the settings.
        QCOMPARE(settings()->ftpPort(), QString());
        QVERIFY(UserDefaults::open()->allKeys().filter("ftp").isEmpty());
    }

    // Values that would change what the tools do are refused before any test.
    void hostileServerValues_data()
    {
        // problem is the word the message must name after "The "; empty means that the values are
        // accepted.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("problem");
        QTest::newRow("fine") << "ftp.example.org" << "" << "me" << "";
        // A leading dash would make a command-line tool take the host for an option; the user row
        // with "-F" is refused for the same reason.
        QTest::newRow("host option") << "-oProxyCommand=x" << "" << "me" << "host";
        QTest::newRow("host with user") << "me@example.org" << "" << "me" << "host";
        QTest::newRow("host blank inside") << "exa mple.org" << "" << "me" << "host";
        QTest::newRow("host control") << QString("example.org\x01") << "" << "me" << "host";
        QTest::newRow("host with a path") << "example.org/www" << "" << "me" << "host";
        QTest::newRow("host with a fragment") << "example.org#x" << "" << "me" << "host";
        QTest::newRow("host with a query") << "example.org?x" << "" << "me" << "host";
        QTest::newRow("host with a port") << "example.org:2121" << "" << "me" << "host";
        // A whole address with nothing behind its closing slash is accepted, while
        // "example.org/www", which names a folder, is not.
        QTest::newRow("host as an address") << "ftp://example.org/" << "" << "me" << "";
        QTest::newRow("IPv6 in brackets") << "[::1]" << "2222" << "me" << "";
        // Colons alone don't make a host wrong: they are part of a bare IPv6 address. A port after
        // a name or after the brackets is refused, because it has a field of its own.
        QTest::newRow("IPv6 bare") << "2001:db8::7" << "" << "me" << "";
        QTest::newRow("IPv6 with a port") << "[::1]:2121" << "" << "me" << "host";
        QTest::newRow("not IPv6 in brackets") << "[example.org]:21" << "" << "me" << "host";
        QTest::newRow("port zero") << "example.org" << "0" << "me" << "port";
        QTest::newRow("port too big") << "example.org" << "65536" << "me" << "port";
        QTest::newRow("port words") << "example.org" << "21 -v" << "me" << "port";
        // A plain number conversion would accept "+21" as 21, so the port has to be checked for
        // digits as well as for its range of 1 to 65535.
        QTest::newRow("port signed") << "example.org" << "+21" << "me" << "port";
        QTest::newRow("port top") << "example.org" << "65535" << "me" << "";
        QTest::newRow("user option") << "example.org" << "" << "-F/tmp/x" << "username";
        QTest::newRow("user blank") << "example.org" << "" << "me you" << "username";
        QTest::newRow("user tab") << "example.org" << "" << "me\tyou" << "username";
    }
    void hostileServerValues()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, problem);
        const QString found = PublishingPane::problemWith(FTPConfig{host, port, user, "pw", FTPProtocol::sftp});
        if (problem.isEmpty())
            QCOMPARE(found, QString());
        else
            QVERIFY2(found.contains("The " + problem), qPrintable(found));
    }

    // The "FTP is not secure" alert open while its pane goes (a link to the dashboard replaces the settings
    // screen): the alert goes with it and nothing of its answer runs on the pane.
    void warningOutlivesNoPane()
    {
        auto* pane = show<PublishingPane>();
        // The draft already stands on FTP, so it goes to SFTP first; the click on FTP is then a
        // change that opens the alert.
        QTest::mouseClick(find<QAbstractButton>("sftpSegment"), Qt::LeftButton);
        QTest::mouseClick(find<QAbstractButton>("ftpSegment"), Qt::LeftButton);
        QPointer<Alert> alert = pane->warning();
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        // No event loop runs between this and the next check, so the alert must be deleted
        // together with the pane and not some turns later. The QPointer turns null when that
        // happens.
        m_host.reset();
        QVERIFY(alert.isNull());
        QVERIFY(settings()->ftpProtocol() == FTPProtocol::ftp);
    }

    // While automatic publishing waits for a first publish from the sheet to the server now set, the pane says
    // so under its switch; with the switch off, or once the project was published there, it says nothing.
    void autoPublishWaitingIsTold()
    {
        const TestEnv::FtpAccount a = TestEnv::ftp();
        settings()->setFtpHost(a.host);
        settings()->setFtpPort(QString::number(a.port));
        settings()->setFtpUsername(a.user);
        settings()->setFtpPassword(a.password);
        settings()->setFtpProtocol(FTPProtocol::ftp);
        settings()->setAutoPublishEnabled(true);
        ProjectStore* store = m_objects->context().projectStore;
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Bakery");
        project.path = QDir::tempPath();
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        const FTPConfig here{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::ftp};
        // The same host with the other server's port is a different publish target. The project
        // therefore counts as published, but not to the server now set, and that is what the note
        // is about.
        FTPConfig before = here;
        before.port = QString::number(TestEnv::ftps().port);
        project.publishedHere = PublishTarget{Publish::serverOf(before), QStringLiteral("/www")};
        store->setProjects({project});

        // Goes to m_host directly because this pane also takes the store, which the show() above
        // does not pass on.
        auto* pane = m_host.show<PublishingPane>(700, 900, settings(), store);
        pane->screenShown();
        QVERIFY(shown("autoPublishWaitsNote"));
        QCOMPARE(pane->waitingNote(), PublishAfterSnapshot::waitingSentence());
        settings()->setAutoPublishEnabled(false);
        QCOMPARE(pane->waitingNote(), QString());
        settings()->setAutoPublishEnabled(true);
        QCOMPARE(pane->waitingNote(), PublishAfterSnapshot::waitingSentence());
        // Records a publish to the server now set; the note must go at once, with the switch still
        // on.
        store->recordPublishedHere(project.id, QDateTime::currentDateTimeUtc(),
                                   PublishTarget{Publish::serverOf(here), QStringLiteral("/www")});
        QCOMPARE(pane->waitingNote(), QString());
    }

    // After a passing test of a plain FTP server, the pane says when it offers no encryption.
    void serverWithoutEncryption_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain server") << false;
        QTest::newRow("server with TLS") << true;
    }
    void serverWithoutEncryption()
    {
        QFETCH(bool, tls);
        // Both rows leave the draft on FTP, so whether the server offers TLS is something the test
        // finds out, not something the user chose.
        const TestEnv::FtpAccount a = tls ? TestEnv::ftps() : TestEnv::ftp();
        auto* pane = show<PublishingPane>();
        type("ftpHostField", a.host);
        type("ftpPortField", QString::number(a.port));
        type("ftpUserField", a.user);
        find<QLineEdit>("ftpPasswordField")->setText(a.password);
        QSignalSpy finished(pane, &PublishingPane::testFinished);
        QTest::mouseClick(find<QAbstractButton>("ftpTestButton"), Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.at(0).at(0).toBool());
        QCOMPARE(pane->noEncryption(), !tls);
        QCOMPARE(shown("ftpNoEncryptionNote"), !tls);
        // A passing test stores the password. Waiting here keeps that write from landing in the
        // keyring after the next init has emptied it.
        QCoro::waitFor(settings()->whenSecretsWritten());
    }

    // The first test of an SFTP server shows its key's fingerprint and asks; trusted, the test passes.
    void newServerKeyIsAskedAbout()
    {
        const QString knownHosts = FTPService::knownHostsFile();
        QVERIFY(QFile::remove(knownHosts));
        // Trust is restored however the case ends, also when a check returns early, because the
        // SFTP rows of serverTest run later and don't answer the question.
        const auto restore = qScopeGuard([&] { TestEnv::trustSshServer(knownHosts); });
        const TestEnv::SshAccount a = TestEnv::ssh();
        auto* pane = show<PublishingPane>();
        QTest::mouseClick(find<QAbstractButton>("sftpSegment"), Qt::LeftButton);
        type("ftpHostField", a.host);
        type("ftpPortField", QString::number(a.port));
        type("ftpUserField", a.user);
        find<QLineEdit>("ftpPasswordField")->setText(a.password);
        QSignalSpy finished(pane, &PublishingPane::testFinished);
        QTest::mouseClick(find<QAbstractButton>("ftpTestButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(pane->findChild<Alert*>(QStringLiteral("hostKeyAlert")), 30000);
        auto* alert = pane->findChild<Alert*>(QStringLiteral("hostKeyAlert"));
        QVERIFY(alert->findChild<QLabel*>(QStringLiteral("hostKeyFingerprint"))->text().startsWith(QStringLiteral("SHA256:")));
        // While the question is open the test is only paused: no result has been reported and
        // nothing has been stored.
        QVERIFY(finished.isEmpty());
        QVERIFY(!settings()->isFTPConfigured());
        alert->findChild<QAbstractButton*>(QStringLiteral("trustServer"))->click();
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.at(0).at(0).toBool());
        // The file was removed at the start, so any content shows that the accepted key was
        // written to it.
        QVERIFY(QFileInfo(knownHosts).size() > 0);
        QCoro::waitFor(settings()->whenSecretsWritten());
    }

    // Closing the settings while the server is tested loses nothing: settings that pass are stored all the same.
    void passingServerStoredAfterThePaneCloses()
    {
        const TestEnv::FtpAccount a = TestEnv::ftp();
        show<PublishingPane>();
        type("ftpHostField", a.host);
        type("ftpPortField", QString::number(a.port));
        type("ftpUserField", a.user);
        find<QLineEdit>("ftpPasswordField")->setText(a.password);
        QTest::mouseClick(find<QAbstractButton>("ftpTestButton"), Qt::LeftButton);
        // The disabled button shows that the test is under way when the pane is taken down on the
        // next line.
        QVERIFY(!find<QAbstractButton>("ftpTestButton")->isEnabled());
        m_host.reset();
        // The pane and its testFinished signal are gone, so the settings are polled until the
        // server appears in them.
        QTRY_VERIFY_WITH_TIMEOUT(settings()->isFTPConfigured(), 60000);
        QCoro::waitFor(settings()->whenSecretsWritten());
        auto s = restarted();
        QCOMPARE(s->ftpHost(), a.host);
        QCOMPARE(s->ftpUsername(), a.user);
        QCOMPARE(s->ftpPassword(), a.password);
    }

    // A passing test stores the draft (host as typed, password keeping its blanks); a failing one stores
    // nothing, and the stored server is all that a new screen shows as connected.
    void serverTest_data()
    {
        // The protocol can be a column because Q_DECLARE_METATYPE above makes FTPProtocol known to
        // Qt's meta types, which hold the table's cells.
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("ftp passes") << FTPProtocol::ftp << true;
        QTest::newRow("ftp refused") << FTPProtocol::ftp << false;
        QTest::newRow("sftp passes") << FTPProtocol::sftp << true;
        QTest::newRow("sftp refused") << FTPProtocol::sftp << false;
    }
    void serverTest()
    {
        QFETCH(FTPProtocol, protocol);
        QFETCH(bool, rightPassword);
        QString host, port, user, password;
        if (protocol == FTPProtocol::ftp) {
            const TestEnv::FtpAccount a = TestEnv::ftp();
            host = a.host, port = QString::number(a.port), user = a.user, password = a.password;
        } else {
            const TestEnv::SshAccount a = TestEnv::ssh();
            host = a.host, port = QString::number(a.port), user = a.user, password = a.password;
        }
        auto* pane = show<PublishingPane>();
        if (protocol == FTPProtocol::sftp)
            QTest::mouseClick(find<QAbstractButton>("sftpSegment"), Qt::LeftButton);
        // The server must be reached despite the blanks around the host, yet further down the host
        // is expected back with them: they are dropped for the connection, not for storing.
        type("ftpHostField", "  " + host + " ");
        type("ftpPortField", port);
        type("ftpUserField", user);
        find<QLineEdit>("ftpPasswordField")->setText(rightPassword ? password : password + "x");
        QVERIFY(find<QAbstractButton>("ftpTestButton")->isEnabled());
        QSignalSpy finished(pane, &PublishingPane::testFinished);
        QTest::mouseClick(find<QAbstractButton>("ftpTestButton"), Qt::LeftButton);
        QVERIFY(pane->isTesting());
        QVERIFY(!find<QAbstractButton>("ftpTestButton")->isEnabled());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).toBool(), rightPassword);
        QCoro::waitFor(settings()->whenSecretsWritten());
        QCOMPARE(shown("ftpDisconnectButton"), rightPassword);
        QCOMPARE(shown("ftpError"), !rightPassword);
        {
            // The settings are read anew in a block of their own, so this second object is gone
            // before the new screen and the disconnect change what is stored.
            auto s = restarted();
            QCOMPARE(s->isFTPConfigured(), rightPassword);
            if (rightPassword) {
                QCOMPARE(s->ftpHost(), "  " + host + " ");
                QCOMPARE(s->ftpPassword(), password);
                QVERIFY(s->ftpProtocol() == protocol);
                QCOMPARE(find<QLabel>("ftpConnectedHost")->text(), "  " + host + " ");
            } else {
                QCOMPARE(s->ftpHost(), QString());
            }
        }
        QCOMPARE(settings()->isFTPConfigured(), rightPassword);

        // A new screen: the stored server shows connected, a failed draft is gone.
        auto* again = show<PublishingPane>();
        again->screenShown();
        QCOMPARE(shown("ftpDisconnectButton"), rightPassword);
        if (!rightPassword)
            QCOMPARE(find<QLineEdit>("ftpHostField")->text(), QString());
        else {
            QTest::mouseClick(find<QAbstractButton>("ftpDisconnectButton"), Qt::LeftButton);
            QCoro::waitFor(settings()->whenSecretsWritten());
            QVERIFY(shown("ftpTestButton"));
            // After disconnecting, the draft is back on FTP in the SFTP row too. The user did not
            // pick it, so no alert may open.
            QVERIFY(again->draftProtocol() == FTPProtocol::ftp);
            QVERIFY(!again->warning());
            QCOMPARE(QCoro::waitFor(KeychainHelper::load("ftp-password")), std::nullopt);
        }
    }
};

VK_WIDGET_TEST_MAIN(ConnectionsTest)
#include "test_connections.moc"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
