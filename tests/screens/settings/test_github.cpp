// The GitHub pane against the GitHub fake, with the keyring of the test environment and a real git.
#include "support/WidgetTestMain.h"
#include "design/TextField.h"
#include "design/AppContext.h"
#include "design/Motion.h"
#include "platform/Endpoints.h"
#include "platform/KeychainHelper.h"
#include "platform/UserDefaults.h"
#include "projects/AppSettings.h"
#include "screens/settings/GitHubPane.h"
#include "screens/settings/SettingsControls.h"
#include "PaneHost.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"
#include "design/AppObjects.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

// QTest::addColumn and QFETCH carry NamingStyle inside a QVariant in autoShareWording, which needs
// the type registered. The macro specialises a Qt template, so it stands at global scope, ahead of
// the unnamed namespace and the class.
Q_DECLARE_METATYPE(NamingStyle)

namespace {
const QString kToken = QStringLiteral("ghp_abcdefghijklmnopqrstu"); // 24 characters

// Asks a real git process for the global name. git prints nothing when the key is unset, so that
// reads as an empty string; trimming drops the closing newline, and also makes a name of blanks
// read as empty.
QString gitName()
{
    const auto result = TestEnv::runProcess("git", {"config", "--global", "--get", "user.name"});
    return QString::fromUtf8(result.out).trimmed();
}

// An empty name removes the key instead of storing an empty value, so gitName() then finds
// nothing. Unsetting a key that is already absent makes git exit with an error, which is ignored
// here, so the call can be repeated.
void setGitName(const QString& name)
{
    if (name.isEmpty())
        TestEnv::runProcess("git", {"config", "--global", "--unset", "user.name"});
    else
        TestEnv::runProcess("git", {"config", "--global", "user.name", name});
}
}

// Qt Test runs the private slots as tests: init() before and cleanup() after each data row, with a
// `_data` slot supplying the rows of the test that shares its name. Settings and pane are built
// anew for each row, while the fake server and the stores on disk live on and have to be emptied
// by init().
class GitHubPaneTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_server;
    // Declared before m_host because members are destroyed in reverse order: the pane in the host
    // works on these settings and has to go first.
    std::unique_ptr<AppObjects> m_objects;
    PaneHost m_host;
    // Set by showPane() and valid only until m_host.reset(), which does not clear it. A test that
    // closes the pane early must go on through settings() alone.
    GitHubPane* m_pane = nullptr;

    AppSettings* settings() { return m_objects->context().settings; }
    template <typename T = QWidget> T* find(const char* name) { return m_host.find<T>(name); }
    bool shown(const char* name) { return m_host.shown(name); }
    // Tests prepare the account, names and naming style before this call, so that the pane is
    // built from that state.
    void showPane() { m_pane = m_host.show<GitHubPane>(700, 500, settings()); }
    QLineEdit* tokenField() { return find<QLineEdit>("githubTokenField"); }

private Q_SLOTS:
    // Runs once, ahead of the first init(), so the process is isolated before any test touches
    // defaults, keyring or git configuration.
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true);
    }
    // The order matters: the stores are emptied and the endpoint is pointed at the fake server
    // before AppObjects is created, so the settings load from a clean state. Waiting for the load
    // keeps it from finishing in the middle of a test.
    void init()
    {
        auto defaults = UserDefaults::open();
        defaults->clear();
        defaults->sync();
        // A key left by the previous test would make the pane open as connected, without the
        // button most tests click first.
        QVERIFY(QCoro::waitFor(KeychainHelper::remove("github-pat")));
        Endpoints::set(QStringLiteral("githubApiBase"), m_server.baseUrl());
        m_server.clearRoutes();
        // The tests compare exact request counts, so requests of an earlier row must not be
        // counted.
        m_server.clearRequests();
        setGitName(QStringLiteral("Test Person"));
        m_objects = std::make_unique<AppObjects>();
        QVERIFY(QCoro::waitFor(settings()->whenLoaded(std::chrono::seconds(20))));
    }
    // Runs after failed tests too. The host goes before the settings its pane uses, and the git
    // name is put back because several tests change or unset it.
    void cleanup()
    {
        m_host.reset();
        m_objects.reset();
        setGitName(QStringLiteral("Test Person"));
    }

    // The token is checked before anything is stored; the snapshot name is set only where none existed.
    void tokenCheckedBeforeStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("gitNameBefore");
        QTest::addColumn<QString>("snapshotBefore");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("snapshotAfter");
        QTest::addColumn<QString>("gitNameAfter");
        // The server would accept this key with 200, so only the length check can keep it from
        // being stored.
        QTest::newRow("too short: nothing sent") << kToken.left(19) << 200 << "Test Person" << "" << false << ""
                                                 << "Test Person";
        QTest::newRow("refused") << kToken << 401 << "Test Person" << "" << false << "" << "Test Person";
        // The two trailing blanks must be gone from both the header and the keyring. The empty
        // snapshot name takes over the git name.
        QTest::newRow("accepted, git name kept") << kToken + "  " << 200 << "Test Person" << "" << true
                                                 << "Test Person" << "Test Person";
        // With neither name present, the login from the server's answer fills both.
        QTest::newRow("accepted, no git name") << kToken << 200 << "" << "" << true << "octo-cat" << "octo-cat";
        // Two blanks count as an existing snapshot name, so neither the login nor a git name
        // replaces them.
        QTest::newRow("accepted, name of blanks kept") << kToken << 200 << "" << "  " << true << "  " << "";
    }
    void tokenCheckedBeforeStored()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, gitNameBefore);
        QFETCH(QString, snapshotBefore);
        QFETCH(bool, connected);
        QFETCH(QString, snapshotAfter);
        QFETCH(QString, gitNameAfter);
        // This changes the git name after the settings have loaded. The row without a git name
        // expects the login, so a name remembered from start-up would fail it.
        setGitName(gitNameBefore);
        settings()->setSnapshotName(snapshotBefore);
        m_server.on("GET", "/user",
                    status == 200 ? FakeHttpServer::json(200, R"({"login":"octo-cat"})")
                                  : FakeHttpServer::json(401, R"({"message":"Bad credentials"})"));
        showPane();
        QVERIFY(shown("githubHaveAccountButton"));
        QTest::mouseClick(find<QAbstractButton>("githubHaveAccountButton"), Qt::LeftButton);
        QCOMPARE(m_pane->setupStep(), 1);
        QSignalSpy finished(m_pane, &GitHubPane::checkFinished);
        tokenField()->setFocus();
        QGuiApplication::clipboard()->setText(typed);
        // No Return follows: the paste alone has to start the check.
        QTest::keySequence(tokenField(), QKeySequence::Paste);
        // The length counts after trimming. A key that is too short starts no request, so there is
        // no checkFinished to wait for.
        if (typed.trimmed().size() < GitHubPane::minimumTokenLength) {
            QVERIFY(!m_pane->isConnecting());
            QCOMPARE(m_server.requests().size(), 0);
        } else {
            QVERIFY(finished.wait(20000));
            QCOMPARE(m_server.requests().size(), 1);
            QCOMPARE(m_server.requests().at(0).header("Authorization"), "Bearer " + kToken.toUtf8());
        }
        // Keyring and git writes may still be running when the check reports its end. Both are
        // awaited before the stores are read.
        QCoro::waitFor(settings()->whenSecretsWritten());
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isWritingSnapshotName(), 20000);
        QCOMPARE(settings()->isGitHubConnected(), connected);
        QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")),
                 connected ? std::optional<QString>(kToken) : std::nullopt);
        QCOMPARE(UserDefaults::open()->value("vimbokelve.github.username").toString(),
                 connected ? QStringLiteral("octo-cat") : QString());
        QCOMPARE(settings()->snapshotName(), snapshotAfter);
        QCOMPARE(gitName(), gitNameAfter);
        if (connected) {
            QVERIFY(shown("githubAccount"));
            QCOMPARE(find<QLabel>("githubAccount")->text(), QStringLiteral("@octo-cat"));
            QVERIFY(tokenField()->text().isEmpty());
            QCOMPARE(m_pane->setupStep(), 0);
        } else {
            // A key that was not accepted stays in the field, where it can be corrected. Only the
            // refused one brings a message; the short one leaves the pane silent.
            QCOMPARE(tokenField()->text(), typed);
            QCOMPARE(shown("githubError"), status == 401 && typed.size() >= 20);
            if (status == 401)
                QVERIFY(m_pane->error().contains("reconnect GitHub"));
        }
    }

    // Closing the settings while a key is checked loses nothing: the check runs on and stores an accepted key.
    void acceptedKeyStoredAfterThePaneCloses()
    {
        m_server.on("GET", "/user", FakeHttpServer::json(200, R"({"login":"octo-cat"})"));
        showPane();
        QTest::mouseClick(find<QAbstractButton>("githubHaveAccountButton"), Qt::LeftButton);
        tokenField()->setText(kToken);
        QTest::keyClick(tokenField(), Qt::Key_Return);
        // Confirms that the check is under way, so that the pane really closes in the middle of
        // it.
        QVERIFY(m_pane->isConnecting());
        m_host.reset();
        // The pane is gone and with it the sender of checkFinished, so the settings are polled
        // instead.
        QTRY_VERIFY_WITH_TIMEOUT(settings()->isGitHubConnected(), 20000);
        QCoro::waitFor(settings()->whenSecretsWritten());
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isWritingSnapshotName(), 20000);
        QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::optional<QString>(kToken));
        QCOMPARE(settings()->githubUsername(), QStringLiteral("octo-cat"));
        // The name is taken after the key is stored, once git has said which name the person has.
        QTRY_COMPARE_WITH_TIMEOUT(settings()->snapshotName(), QStringLiteral("Test Person"), 20000);
    }

    // Typing checks nothing (a half-typed key is never sent): Return or leaving the field checks the key, once
    // per key, and nothing new starts while a check runs. Back clears the field and the message.
    void checkedOnReturnOrLeaving()
    {
        m_server.on("GET", "/user", FakeHttpServer::json(401, R"({"message":"Bad credentials"})"));
        showPane();
        QTest::mouseClick(find<QAbstractButton>("githubHaveAccountButton"), Qt::LeftButton);
        auto* back = find<QAbstractButton>("githubBackButton");
        // Qt delivers focus changes to widgets of the active window only. Without this, moving to
        // the back button would not count as leaving the field.
        m_host.host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.host.get()));
        QSignalSpy finished(m_pane, &GitHubPane::checkFinished);
        tokenField()->setFocus();
        QTest::keyClicks(tokenField(), kToken);
        QVERIFY(!m_pane->isConnecting());
        QCOMPARE(m_server.requests().size(), 0);

        QTest::keyClick(tokenField(), Qt::Key_Return);
        QVERIFY(m_pane->isConnecting());
        QVERIFY(shown("githubSpinner"));
        // A second Return during the check must add no request: the count below stays at 1.
        QTest::keyClick(tokenField(), Qt::Key_Return);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(!shown("githubSpinner"));

        // Removing the last character makes a different key. The edit itself sends nothing;
        // leaving the field then sends the shortened key as the second request.
        QTest::keyClick(tokenField(), Qt::Key_Backspace);
        QCOMPARE(m_server.requests().size(), 1);
        back->setFocus();
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_server.requests().size(), 2);
        QCOMPARE(m_server.requests().at(1).header("Authorization"), "Bearer " + kToken.chopped(1).toUtf8());
        // The same key again: leaving the field does not send it twice.
        tokenField()->setFocus();
        back->setFocus();
        QVERIFY(!m_pane->isConnecting());
        QCOMPARE(m_server.requests().size(), 2);

        // Going back and opening the step again must show an empty field without a message, and
        // clearing the field must not count as a new key to check.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(m_pane->setupStep(), 0);
        QTest::mouseClick(find<QAbstractButton>("githubHaveAccountButton"), Qt::LeftButton);
        QVERIFY(tokenField()->text().isEmpty());
        QVERIFY(!shown("githubError"));
        QCOMPARE(m_server.requests().size(), 2);
    }

    // A paste starts the check whatever it replaces: a key pasted over the whole of a refused key of the same
    // length, or over part of it. Typing one character over a selection checks nothing.
    void pasteOverASelectionChecks_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<bool>("checks");
        // With equal lengths, a check that looked only at how the length changed would miss the
        // replacement.
        const QString other = QStringLiteral("ghp_") + QString(kToken.size() - 4, QLatin1Char('z')); // as long
        QTest::newRow("whole key, same length") << other << 0 << true;
        // kToken has 25 characters, so the selection starts at 15: "ghp_abcdefghijk" stays and ten
        // z follow it, 25 characters again.
        QTest::newRow("its end, same length") << other.right(10) << int(kToken.size()) - 10 << true;
        // A single character is the test's sign to type instead of paste.
        QTest::newRow("one character typed over the end") << QStringLiteral("x") << int(kToken.size()) - 1 << false;
    }
    void pasteOverASelectionChecks()
    {
        QFETCH(QString, pasted);
        QFETCH(int, selectionStart);
        QFETCH(bool, checks);
        m_server.on("GET", "/user", FakeHttpServer::json(401, R"({"message":"Bad credentials"})"));
        showPane();
        QTest::mouseClick(find<QAbstractButton>("githubHaveAccountButton"), Qt::LeftButton);
        QSignalSpy finished(m_pane, &GitHubPane::checkFinished);
        tokenField()->setFocus();
        // The first paste leaves a refused key in the field, the starting point for each row.
        QGuiApplication::clipboard()->setText(kToken);
        QTest::keySequence(tokenField(), QKeySequence::Paste);
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_server.requests().size(), 1);

        tokenField()->setSelection(selectionStart, int(kToken.size()) - selectionStart);
        if (pasted.size() == 1) {
            QTest::keyClicks(tokenField(), pasted);
        } else {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keySequence(tokenField(), QKeySequence::Paste);
        }
        // The selection always reaches the end of the field, so the result is the untouched start
        // plus the new text.
        const QString now = kToken.left(selectionStart) + pasted;
        QCOMPARE(tokenField()->text(), now);
        // Read straight after the input, without waiting: a paste has to start its check at once.
        QCOMPARE(m_pane->isConnecting(), checks);
        if (checks) {
            QVERIFY(finished.wait(20000));
            QCOMPARE(m_server.requests().size(), 2);
            QCOMPARE(m_server.requests().at(1).header("Authorization"), "Bearer " + now.toUtf8());
        } else {
            QCOMPARE(m_server.requests().size(), 1);
        }
    }

    // Disconnect forgets the account and switches automatic backup off; the snapshot name stays.
    void disconnect()
    {
        settings()->setGithubToken(kToken);
        settings()->setGithubUsername(QStringLiteral("octo-cat"));
        settings()->setAutoBackupEnabled(true);
        settings()->setSnapshotName(QStringLiteral("Octo"));
        // The key must have reached the keyring before Disconnect, or its absence afterwards would
        // prove nothing.
        QCoro::waitFor(settings()->whenSecretsWritten());
        showPane();
        QVERIFY(shown("githubAccount"));
        // Starting from a toggle that is on makes the stored "false" below a result of
        // disconnecting.
        QVERIFY(find<VimboToggle>("autoShareToggle")->isChecked());
        QTest::mouseClick(find<QAbstractButton>("githubDisconnectButton"), Qt::LeftButton);
        // The keyring is changed asynchronously, so the removal is awaited before looking for the
        // key.
        QCoro::waitFor(settings()->whenSecretsWritten());
        QVERIFY(shown("githubHaveAccountButton"));
        QCOMPARE(QCoro::waitFor(KeychainHelper::load("github-pat")), std::nullopt);
        // The setting is stored as the text "false", not removed.
        QCOMPARE(UserDefaults::open()->value("vimbokelve.github.autoBackup").toString(), QStringLiteral("false"));
        QCOMPARE(settings()->snapshotName(), QStringLiteral("Octo"));
    }

    // The snapshot name field stores every edit and the global git name ends on the last one; a failed write
    // is shown.
    void snapshotName()
    {
        // A connected account is set up without any request; its user name also supplies the
        // placeholder, "octo-cat" giving "e.g. @octo-cat".
        settings()->setGithubToken(kToken);
        settings()->setGithubUsername(QStringLiteral("octo-cat"));
        showPane();
        auto* field = find<QLineEdit>("snapshotNameField");
        QVERIFY(qobject_cast<TextField*>(field->parentWidget())); // the kit's field, like every other
        QCOMPARE(field->placeholderText(), QStringLiteral("e.g. @octo-cat"));
        field->clear();
        // Three edits, "A", "Ad" and "Ada", each ask for a write. Once writing has ended, git must
        // hold the last one, not whichever finished late.
        QTest::keyClicks(field, QStringLiteral("Ada"));
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isWritingSnapshotName(), 20000);
        QCOMPARE(gitName(), QStringLiteral("Ada"));
        QCOMPARE(UserDefaults::open()->value("vimbokelve.snapshot.name").toString(), QStringLiteral("Ada"));
        QVERIFY(!shown("snapshotNameError"));

        // A directory in place of the configuration file makes the real git fail to write, while
        // the old content waits under another name.
        const QString config = QDir::home().filePath(".gitconfig");
        QVERIFY(QFile::rename(config, config + ".aside"));
        QVERIFY(QDir().mkpath(config));
        QTest::keyClicks(field, QStringLiteral("m"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("snapshotNameError"), 20000);
        // The directory has to go first, since QFile::rename does not replace an existing target.
        QVERIFY(QDir(config).removeRecursively());
        QVERIFY(QFile::rename(config + ".aside", config));
        // Return tries the write again with the text unchanged. Its success removes the message
        // and brings the "m" typed during the failure into git, so "Ada" becomes "Adam".
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("snapshotNameError"), 20000);
        QCOMPARE(gitName(), QStringLiteral("Adam"));
    }

    // The third row follows the naming level.
    void autoShareWording_data()
    {
        QTest::addColumn<NamingStyle>("style");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        // The first two styles share one wording; only the git style changes it.
        QTest::newRow("friendly") << NamingStyle::vimbo << "Auto-share" << "Automatically share every time you kelve";
        QTest::newRow("both") << NamingStyle::both << "Auto-share" << "Automatically share every time you kelve";
        QTest::newRow("git") << NamingStyle::git << "Auto-push" << "Automatically push every time you commit";
    }
    void autoShareWording()
    {
        QFETCH(NamingStyle, style);
        QFETCH(QString, label);
        QFETCH(QString, description);
        settings()->setGithubToken(kToken);
        settings()->setGithubUsername(QStringLiteral("octo-cat"));
        settings()->setNamingStyle(style);
        showPane();
        SettingsRow* row = nullptr;
        // The row is recognised by the toggle it holds, not by its label, since the label is what
        // is being tested.
        for (auto* candidate : m_pane->findChildren<SettingsRow*>())
            if (candidate->control() == find("autoShareToggle"))
                row = candidate;
        QVERIFY(row);
        QCOMPARE(row->label(), label);
        QCOMPARE(row->description(), description);
    }
};

// Supplies main() for this class. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
VK_WIDGET_TEST_MAIN(GitHubPaneTest)
#include "test_github.moc"
