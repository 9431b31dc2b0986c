// Connecting a project to a Bitbucket repository: the pasted address, the sentences of a failure, and the sheet
// pushing to the HTTPS git server under the Bitbucket host name.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/PlainButton.h"
#include "design/SheetParts.h"
#include "git/GitError.h"
#include "sheets/cloud/ConnectBitbucketRepoSheet.h"
#include "support/ProgramScript.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/TokenLabel.h"

#include <QLineEdit>
#include <QUrlQuery>

namespace {

// Host and port as one text. The same text is set as the Bitbucket endpoint and built into the
// typed addresses, so the two agree.
QString bitbucketHost()
{
    return TestEnv::hostName(TestEnv::Host::Bitbucket) + QLatin1Char(':') + QString::number(TestEnv::httpsPort());
}

// Git fails when there is no "origin", and this turns that into an empty string, so "no origin"
// can be compared like any other value.
QString originOf(const GitFixture& repo)
{
    const TestEnv::ProcessResult result = repo.run({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")});
    return result.ok() ? QString::fromUtf8(result.out).trimmed() : QString();
}

// Gives an empty string for a label that is missing or hidden, so comparing the text also checks
// that it is shown. isVisibleTo() judges this relative to the sheet, whether or not the sheet
// itself is on screen.
QString shownText(QWidget* sheet, const char* name)
{
    auto* text = sheet->findChild<TokenLabel*>(QLatin1String(name));
    return text && text->isVisibleTo(sheet) ? text->text() : QString();
}

// An empty repository "<workspace>/site" on the server and a project "Site" with two branches, watched.
struct Scene {
    // Members are initialized in the order they are declared, and each of these three uses the one
    // before it, so the order must stay. The unique name gives every scene its own repository on
    // the server.
    QString workspace = TestEnv::uniqueName(QStringLiteral("team"));
    QString serverName = workspace + QStringLiteral("/site");
    QString url = TestEnv::createHttpsRepo(serverName, TestEnv::Host::Bitbucket);
    GitFixture repo;
    AppObjects objects;
    Project project;

    // The commit comes first because a branch needs one to point at. The second branch is there to
    // show whether a connect sends every branch or just the current one.
    Scene()
    {
        repo.commitFile(QStringLiteral("index.html"), "<h1>Hi</h1>\n", QStringLiteral("First"));
        repo.createBranch(QStringLiteral("idea/dark"));
        objects.context().settings->setBitbucketToken(TestEnv::gitToken());
        objects.context().settings->setBitbucketWorkspace(workspace);
        project = watchedProject(objects.context(), repo);
    }
    // The form the sheet should store whichever way the address was typed: HTTPS, host with port,
    // and ".git" at the end.
    QString normalized() const { return QStringLiteral("https://") + bitbucketHost() + QLatin1Char('/') + serverName + QStringLiteral(".git"); }
    // Asks git inside the server's own folder, so the answer doesn't depend on the sheet or the
    // network. With --verify --quiet a missing branch prints nothing, so an empty result means
    // that it was never pushed.
    QString serverRef(const QString& branch) const
    {
        return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(serverName),
                                                                             QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                                             QStringLiteral("--quiet"), branch})
                                     .out)
            .trimmed();
    }
    // Someone else's history on the repository's "main".
    void fillServer()
    {
        // A separate repository with its own first commit shares no history with the scene's
        // project. Pushing the project's "main" over it is therefore not a fast-forward, and git
        // rejects it.
        GitFixture other;
        other.commitFile(QStringLiteral("README.md"), "theirs\n", QStringLiteral("Initial commit"));
        // The credential arguments stand before "push", where git takes its global options. The
        // full target name puts the commit on "main" whatever the local branch is called.
        const TestEnv::ProcessResult pushed = other.run(
            TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), url, QStringLiteral("HEAD:refs/heads/main")});
        QVERIFY2(pushed.ok(), pushed.err.constData());
    }
};

} // namespace

// The first tests call the address and sentence functions directly with tables of input, while the
// later ones drive the sheet, most of them with a Scene and its server repository.
class ConnectBitbucketTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
    }

    // Runs before every test and every data row. Some tests switch the Bitbucket host to the
    // public name, and without this reset the tests after them would no longer recognize the test
    // server's addresses.
    void init()
    {
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub) + QLatin1Char(':')
                                                            + QString::number(TestEnv::httpsPort()));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), bitbucketHost());
    }

    void normalizedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized"); // empty: none
        // The rows that expect this value differ in scheme, ending, extra path or surrounding
        // space, yet all must lead to one spelling.
        const QString ok = QStringLiteral("https://bitbucket.org/team/site.git");
        QTest::newRow("web address") << "https://bitbucket.org/team/site" << ok;
        QTest::newRow("with .git") << "https://bitbucket.org/team/site.git" << ok;
        QTest::newRow("ssh form") << "git@bitbucket.org:team/site.git" << ok;
        // Everything after workspace and repository is dropped, so an address copied from a page
        // inside the repository works: "/team/site/src/main/" gives "/team/site.git".
        QTest::newRow("more path") << "https://bitbucket.org/team/site/src/main/" << ok;
        QTest::newRow("no scheme, spaces around") << "  bitbucket.org/team/site\n" << ok;
        QTest::newRow("http") << "http://bitbucket.org/team/site" << ok;
        QTest::newRow("dots, dashes, underscores") << "https://bitbucket.org/my.team_1/site-2.0" << "https://bitbucket.org/my.team_1/site-2.0.git";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("white space only") << " \n\t" << "";
        // A user name in a web address is refused, although the "git@" of the short SSH form above
        // is accepted.
        QTest::newRow("user name") << "https://someone@bitbucket.org/team/site" << "";
        QTest::newRow("ssh scheme") << "ssh://git@bitbucket.org/team/site.git" << "";
        // The host is compared with its exact case, so capitals count as another host.
        QTest::newRow("capital host") << "https://BITBUCKET.org/team/site" << "";
        QTest::newRow("no host") << "team/site" << "";
        QTest::newRow("other host") << "https://example.com/team/site" << "";
        QTest::newRow("one piece") << "https://bitbucket.org/team" << "";
        QTest::newRow("query in the name") << "https://bitbucket.org/team/site?x=1" << "";
        QTest::newRow("space in the name") << "https://bitbucket.org/team/my site" << "";
        // The encoded piece stands for "..". It must be refused as it is, neither decoded into a
        // path step nor kept as a name.
        QTest::newRow("encoded piece") << "https://bitbucket.org/team/%2e%2e" << "";
        QTest::newRow("dot-dot workspace") << "https://bitbucket.org/../site" << "";
        // A name that starts with dashes could be read as an option by a command it is handed to,
        // so it doesn't count as a repository name.
        QTest::newRow("option-like name") << "https://bitbucket.org/team/--upload-pack=x" << "";
    }
    void normalizedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        // The rows are written with the public host name, so the endpoint has to match it. init()
        // puts the test server's host back before the next row.
        Endpoints::set(QStringLiteral("bitbucketWebHost"), QStringLiteral("bitbucket.org"));
        // A refused address comes back as an empty optional, which value_or turns into the empty
        // string the table uses for "none".
        QCOMPARE(ConnectBitbucket::normalizedURL(typed).value_or(QString()), normalized);
    }

    void createPage_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("page");
        QTest::newRow("workspace") << " team \n" << "https://bitbucket.org/repo/create?owner=team";
        QTest::newRow("none") << "" << "https://bitbucket.org/repo/create";
        // Each of these characters would change the query if left bare: "&" would end the owner at
        // "a", and "#" would start a fragment. They must arrive as %26, %3D, %23 and %20.
        QTest::newRow("characters of a query")
            << "a&b=c#d e" << "https://bitbucket.org/repo/create?owner=a%26b%3Dc%23d%20e";
    }
    void createPage()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, page);
        Endpoints::set(QStringLiteral("bitbucketWebHost"), QStringLiteral("bitbucket.org"));
        const std::optional<QUrl> url = ConnectBitbucket::createRepoURL(workspace);
        QVERIFY(url);
        // Compared fully encoded, since a more readable form could show some escapes decoded and
        // hide a difference.
        QCOMPARE(url->toString(QUrl::FullyEncoded), page);
        // Reads the owner back out of the query to show that nothing was lost in encoding. With no
        // workspace the item is missing, and Qt returns an empty string, which equals the trimmed
        // input.
        QCOMPARE(QUrlQuery(*url).queryItemValue(QStringLiteral("owner"), QUrl::FullyDecoded), workspace.trimmed());
    }

    void failureSentences_data()
    {
        QTest::addColumn<QString>("gitText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("divergent");
        const QString prefix = QString::fromUtf16(u"Couldn’t connect: ");
        // The only row marked divergent. Git writes "[rejected]" when the histories don't fit, but
        // "[remote rejected]" when the server itself says no, and the two need different
        // sentences.
        QTest::newRow("non-fast-forward") << " ! [rejected] main -> main (fetch first)" << QString::fromUtf16(u"That Bitbucket repo already has different content in it. We didn’t change anything to keep your teammates’ work safe.") << true;
        QTest::newRow("sign-in") << "fatal: Authentication failed for 'https://x/'" << QString::fromUtf16(u"Couldn’t sign in to Bitbucket. Check your access key in Settings and try again.") << false;
        QTest::newRow("offline") << "fatal: unable to access 'https://x/': Could not resolve host: x" << QString::fromUtf16(u"Can’t reach Bitbucket — check your internet connection.") << false;
        QTest::newRow("not found") << "remote: Repository not found.\nfatal: repository 'https://x/' not found" << QString::fromUtf16(u"Couldn’t find that repo on Bitbucket. Double-check the URL — and make sure your access key has read & write on repositories.") << false;
        QTest::newRow("server refusal") << " ! [remote rejected] main -> main (pre-receive hook declined)" << prefix + QStringLiteral("The cloud copy refused these changes.") << false;
        // Text that fits no known case is still shown, tidied up: "fatal: something odd" loses its
        // prefix, gains a capital and a full stop, and follows the general opening.
        QTest::newRow("anything else") << "fatal: something odd" << prefix + QStringLiteral("Something odd.") << false;
        // "4031" contains 403 but is no HTTP status, so a plain search for those digits would
        // wrongly pick another sentence here.
        QTest::newRow("anything else, 403 in it") << "fatal: something odd at port 4031"
                                                  << prefix + QStringLiteral("Something odd at port 4031.") << false;
    }
    void failureSentences()
    {
        QFETCH(QString, gitText);
        QFETCH(QString, message);
        QFETCH(bool, divergent);
        const ConnectBitbucket::Failure failure = ConnectBitbucket::failureFor(GitError::commandFailed(gitText));
        QCOMPARE(failure.message, message);
        QCOMPARE(failure.divergentRepo, divergent);
        // Doesn't depend on the row's data, so it simply repeats with each row. A timeout has its
        // own kind of error and carries no git text to match.
        QCOMPARE(ConnectBitbucket::failureFor(GitError::timeout(GitError::Waited::Connection)).message,
                 QString::fromUtf16(u"Couldn’t connect: The connection was too slow — nothing came through for a while, "
                                    u"so VimboKelve stopped."));
    }

    // The check line and the connect button follow the address as it is typed.
    void addressCheck()
    {
        // Nothing is connected in this test, so a project with just a name is enough and no server
        // repository is needed.
        AppObjects objects;
        objects.context().settings->setBitbucketWorkspace(QString());
        Project project;
        project.name = QStringLiteral("Site");
        ConnectBitbucketRepoSheet sheet(objects.context(), project, {});
        sheet.show();
        auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("repoURL"));
        auto* connectButton = sheet.findChild<StyledButton*>(QStringLiteral("connectButton"));
        auto* check = sheet.findChild<TokenLabel*>(QStringLiteral("checkLine"));
        QCOMPARE(field->placeholderText(), QStringLiteral("https://") + bitbucketHost() + QStringLiteral("//your-repo"));
        QVERIFY(!check->isVisible());
        QVERIFY(!connectButton->isEnabled());
        // Only the workspace has been typed so far, one piece of path where two are needed, so the
        // line must show a complaint and the button must stay off.
        QTest::keyClicks(field, QStringLiteral("https://") + bitbucketHost() + QStringLiteral("/team"));
        QVERIFY(check->isVisible());
        QCOMPARE(check->text(), QString::fromUtf16(u"That doesn’t look like a ") + bitbucketHost() + QStringLiteral(" URL"));
        QVERIFY(!connectButton->isEnabled());
        // These keys are added to what the field already holds, giving "/team/site/src". The line
        // then shows the address that would be used, without "/src" and with ".git".
        QTest::keyClicks(field, QStringLiteral("/site/src"));
        QCOMPARE(check->text(), QStringLiteral("https://") + bitbucketHost() + QStringLiteral("/team/site.git"));
        QVERIFY(connectButton->isEnabled());
        QVERIFY(sheet.findChild<PlainButton*>(QStringLiteral("createRepoLink"))->isVisible());
    }

    // Every branch goes up, "origin" points at the repository, the project is recorded, the card shows.
    void connects()
    {
        Scene scene;
        int connected = 0;
        // The callback counts instead of setting a flag, so being told twice would fail the test
        // as well. The guard beside it shows when the sheet has deleted itself.
        auto* sheet = new ConnectBitbucketRepoSheet(scene.objects.context(), scene.project, [&] { ++connected; });
        QPointer<ConnectBitbucketRepoSheet> guard(sheet);
        sheet->show();
        // Typed in the SSH form on purpose: "origin" must still end up as the HTTPS address, which
        // is checked further down.
        sheet->setUrlInput(QStringLiteral("git@") + bitbucketHost() + QLatin1Char(':') + scene.serverName);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->isConnecting());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(guard); // no way out while it runs
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isConnecting(), TestSupport::gitWaitMs);
        // Prints the sheet's own error when the connect failed, since the bare condition would
        // give no reason.
        QVERIFY2(sheet->isComplete(), qPrintable(sheet->errorMessage().value_or(QString())));
        QCOMPARE(connected, 1);
        QCOMPARE(originOf(scene.repo), scene.normalized());
        // Comparing commit ids shows that the server holds exactly the local state of "main", not
        // just some branch of that name.
        QCOMPARE(scene.serverRef(QStringLiteral("main")), scene.repo.head());
        QVERIFY(!scene.serverRef(QStringLiteral("idea/dark")).isEmpty());
        const std::optional<Project> stored = scene.objects.context().projectStore->project(scene.project.id);
        QVERIFY(stored->isSynced);
        QCOMPARE(stored->remoteURL, std::optional<QString>(scene.normalized()));
        QCOMPARE(shownText(sheet, "successAddress"), bitbucketHost() + QLatin1Char('/') + scene.serverName);
        QCOMPARE(shownText(sheet, "successText"),
                 QString::fromUtf16(u"From now on, “Share” will push your changes here and “Get latest” will pull down anything teammates push."));
        // The folder watcher may still be paused when the sheet reports completion, so its return
        // is waited for and not checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);
        QTest::keyClick(sheet, Qt::Key_Return); // Done
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
    }

    // A refused push changes nothing, here or in the repository: "origin" is back as it was, no branch went up,
    // and the sentence says why.
    void refusedPush_data()
    {
        QTest::addColumn<bool>("hadOrigin");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<bool>("divergent");
        // The rows cover both things a failure must leave alone: a project with no "origin" must
        // not keep a new one, and an existing "origin" must get its old text back.
        QTest::newRow("other history, no origin before") << false << false << true;
        QTest::newRow("other history, same repository as origin") << true << false << true;
        QTest::newRow("refused by the server") << true << true << false;
    }
    void refusedPush()
    {
        QFETCH(bool, hadOrigin);
        QFETCH(bool, hook);
        QFETCH(bool, divergent);
        Scene scene;
        // In the hook row the server stays empty, so differing history can't be the cause and the
        // hook is the only thing that refuses the push.
        if (!hook)
            scene.fillServer();
        // Empty in the hook row, where nothing has been pushed yet. The later comparison then
        // means that "main" still doesn't exist on the server.
        const QString serverBefore = scene.serverRef(QStringLiteral("main"));
        // Git runs this hook once before it updates any branch, and a non-zero exit rejects the
        // whole push.
        if (hook)
            QVERIFY(writeProgram(TestEnv::httpsRepoFolder(scene.serverName) + QStringLiteral("/hooks/pre-receive"),
                                 "echo 'protected' >&2\nexit 1\n"));
        // The same repository written another way: no question first.
        const QString before = QStringLiteral("http://") + bitbucketHost() + QLatin1Char('/') + scene.serverName;
        // The old address uses "http" and has no ".git". The test later expects this very text
        // back, so restoring the normalized form instead would fail.
        if (hadOrigin)
            scene.repo.addRemote(QStringLiteral("origin"), before);
        // Handing over a callback that fails the test makes sure that a refused connect is never
        // reported as done.
        ConnectBitbucketRepoSheet sheet(scene.objects.context(), scene.project, [] { QFAIL("connected"); });
        sheet.show();
        sheet.setUrlInput(QStringLiteral("https://") + bitbucketHost() + QLatin1Char('/') + scene.serverName);
        sheet.connectRepo();
        QVERIFY(!sheet.replaceAlert());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isConnecting(), TestSupport::gitWaitMs);
        QVERIFY(!sheet.isComplete());
        QCOMPARE(sheet.divergentRepoDetected(), divergent);
        QCOMPARE(shownText(&sheet, "errorMessage"),
                 divergent ? QString::fromUtf16(u"That Bitbucket repo already has different content in it. We didn’t change anything to keep your teammates’ work safe.")
                           : QString::fromUtf16(u"Couldn’t connect: The cloud copy refused these changes."));
        QCOMPARE(!shownText(&sheet, "divergentHint").isEmpty(), divergent);
        QCOMPARE(originOf(scene.repo), hadOrigin ? before : QString());
        QCOMPARE(scene.serverRef(QStringLiteral("main")), serverBefore);
        // Had the branches gone up one by one, this one could have arrived even though "main" was
        // refused.
        QCOMPARE(scene.serverRef(QStringLiteral("idea/dark")), QString()); // no other branch went up either
        QVERIFY(!scene.objects.context().projectStore->project(scene.project.id)->isSynced);
        // The status keeps its last text after the failure, which shows that the connect had
        // reached the upload and wasn't turned away earlier.
        QCOMPARE(sheet.statusMessage(), ConnectBitbucket::uploadingStatus);
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);

        // Trying again clears the sentence as it starts.
        sheet.connectRepo();
        QVERIFY(!sheet.errorMessage());
        QVERIFY(!sheet.divergentRepoDetected());
        // The sheet and the scene are local objects, so the second attempt has to end before they
        // are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isConnecting(), TestSupport::gitWaitMs);
    }

    // An "origin" that names another repository is replaced only after the question.
    void foreignOrigin()
    {
        Scene scene;
        const QString elsewhere = TestEnv::httpsRepoUrl(TestEnv::uniqueName(QStringLiteral("elsewhere")));
        scene.repo.addRemote(QStringLiteral("origin"), elsewhere);
        ConnectBitbucketRepoSheet sheet(scene.objects.context(), scene.project, {});
        sheet.show();
        sheet.setUrlInput(QStringLiteral("https://") + bitbucketHost() + QLatin1Char('/') + scene.serverName);

        sheet.connectRepo();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.replaceAlert(), TestSupport::gitWaitMs);
        QVERIFY(!sheet.isConnecting());
        // The question must name the address that would be lost, so the user can tell what is
        // being replaced.
        QVERIFY(sheet.replaceAlert()->informativeText().contains(elsewhere));
        // Escape declines. The checks after it expect no trace of the attempt: "origin" as it was,
        // nothing on the server, no error shown and the watcher running again.
        QTest::keyClick(sheet.replaceAlert(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.replaceAlert(), TestSupport::gitWaitMs);
        QCOMPARE(originOf(scene.repo), elsewhere);
        QVERIFY(scene.serverRef(QStringLiteral("main")).isEmpty());
        QVERIFY(!sheet.errorMessage());
        QTRY_VERIFY_WITH_TIMEOUT(!scene.objects.context().folderWatcher->isPaused(), TestSupport::gitWaitMs);

        // Declining must not be remembered as an answer, so a second attempt has to ask again.
        sheet.connectRepo();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.replaceAlert(), TestSupport::gitWaitMs);
        // The button is picked by position, and the check of its text right after catches a change
        // in the order before the wrong one is clicked.
        QAbstractButton* replace = sheet.replaceAlert()->buttons().at(1);
        QCOMPARE(replace->text(), QStringLiteral("Replace Link"));
        QTest::mouseClick(replace, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isComplete(), TestSupport::gitWaitMs);
        // After the answer the connect runs to its end by itself: the link now has the normalized
        // address and the server holds the project's "main".
        QCOMPARE(originOf(scene.repo), scene.normalized());
        QCOMPARE(scene.serverRef(QStringLiteral("main")), scene.repo.head());
    }
};

VK_WIDGET_TEST_MAIN(ConnectBitbucketTest)
#include "test_connect_bitbucket.moc"
