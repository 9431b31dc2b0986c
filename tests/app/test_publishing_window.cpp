// Publishing by keyboard and by link in the real window: the test environment's X display (Xvfb with openbox),
// its FTP server, and keys typed through the display server.
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "platform/UpdateChecker.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "screens/settings/PublishingPane.h"
#include "services/FTPService.h"
#include "sheets/publish/PublishSheet.h"
#include "sheets/publish/ServerFolderPicker.h"
#include "support/FailOnWarnings.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

QString x11(const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    const TestEnv::ProcessResult result = TestEnv::runProcess(QStringLiteral("xdotool"), args, {}, {}, env);
    if (!result.ok())
        qWarning("xdotool failed: %s", result.err.constData());
    return QString::fromUtf8(result.out).trimmed();
}

void keys(const QStringList& names)
{
    x11(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

void type(const QString& text)
{
    x11({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void clickOn(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    x11({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
         QStringLiteral("1")});
}

// The name (the folder) of the list button that has the keyboard; empty when none has.
QString focusedFolder(ServerFolderPicker* picker)
{
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || !picker->isAncestorOf(button))
        return {};
    return button->objectName() == QLatin1String("parentFolder") ? QStringLiteral("..") : button->text();
}

// The program's window on the display, showing Settings.
struct SettingsWindow {
    AppObjects objects;
    AppContext& context = objects.context();
    UpdateChecker updates{QUrl(), QStringLiteral("1.0")};
    AppShell shell{context, &updates};
    PublishingPane* pane = nullptr;

    SettingsWindow()
    {
        // Without what an earlier case stored.
        [&] { QVERIFY(QCoro::waitFor(context.settings->whenLoaded(std::chrono::seconds(20)))); }();
        context.settings->clearFTP();
        QCoro::waitFor(context.settings->whenSecretsWritten());
        shell.showMainWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(shell.mainWindow())); }();
        context.navigation->navigate(NavigationDestination::settings());
        [&] { QTRY_VERIFY((pane = shell.mainWindow()->findChild<PublishingPane*>()) != nullptr); }();
    }

    // Types `text` into the pane's field `name` in place of what it holds.
    void typeInto(const char* name, const QString& text)
    {
        auto* field = pane->findChild<QLineEdit*>(QLatin1String(name));
        field->setFocus(Qt::OtherFocusReason);
        [&] { QTRY_VERIFY(field->hasFocus()); }();
        keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        type(text);
        [&] { QTRY_COMPARE(field->text(), text); }();
    }
};

} // namespace

class PublishingWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        AppSettings settings;
        settings.setHasSeenOnboarding(true);
    }

    // The server folder picker by keyboard: a path typed into the folder field opens with Return; the list is
    // one Tab stop, the arrows move between its folders, and Return opens the one the keyboard is on.
    void serverFolderPickerByKeyboard()
    {
        const QString folder = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("keys")) + QStringLiteral("/www");
        const TestEnv::FtpAccount account = TestEnv::ftp();
        for (const char* name : {"alpha", "beta/inner", "gamma"})
            QVERIFY(QDir().mkpath(account.root + folder + QLatin1Char('/') + QLatin1String(name)));
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "<h1>hi</h1>\n");
        AppObjects objects;
        AppContext& context = objects.context();
        context.settings->setFtpHost(account.host);
        context.settings->setFtpPort(QString::number(account.port));
        context.settings->setFtpUsername(account.user);
        context.settings->setFtpPassword(account.password);
        context.settings->setFtpProtocol(FTPProtocol::ftp);
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = repo.path();
        project.createdAt = QDateTime::currentDateTimeUtc();
        context.projectStore->setProjects({project});
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates);
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.mainWindow()));

        QPointer<PublishSheet> sheet = new PublishSheet(context, project, shell.mainWindow());
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        ServerFolderPicker* picker = sheet->picker();
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading(), TestSupport::gitWaitMs);

        // A path typed into the folder field, and Return.
        auto* field = picker->findChild<QLineEdit*>(QStringLiteral("currentFolder"));
        clickOn(field);
        QTRY_VERIFY(field->hasFocus());
        keys({QStringLiteral("ctrl+a")});
        type(folder);
        keys({QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(picker->remotePath() == folder && !picker->isLoading(), TestSupport::gitWaitMs);
        QCOMPARE(picker->shownFolders(), (QStringList{"alpha", "beta", "gamma"}));
        QVERIFY(!sheet->isPublishing());

        // One Tab into the list, the arrows down to "beta".
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE(focusedFolder(picker), QStringLiteral(".."));
        keys({QStringLiteral("Down"), QStringLiteral("Down")});
        QTRY_COMPARE(focusedFolder(picker), QStringLiteral("beta"));
        keys({QStringLiteral("Up")});
        QTRY_COMPARE(focusedFolder(picker), QStringLiteral("alpha"));
        keys({QStringLiteral("Down")});
        QTRY_COMPARE(focusedFolder(picker), QStringLiteral("beta"));

        // Tab leaves the list for the action bar (no other row, no delete button); Shift+Tab comes back to "beta".
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE(QApplication::focusWidget(), picker->findChild<QWidget*>(QStringLiteral("newFolder")));
        keys({QStringLiteral("shift+Tab")});
        QTRY_COMPARE(focusedFolder(picker), QStringLiteral("beta"));

        keys({QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(picker->remotePath() == folder + QStringLiteral("/beta") && !picker->isLoading(),
                                 TestSupport::gitWaitMs);
        QCOMPARE(picker->shownFolders(), QStringList{"inner"});
        QVERIFY(!sheet->isPublishing());
        sheet->close();
    }

    // A link that arrives while Settings → Publishing holds server details the person typed and has not tested
    // waits, as it does for a sheet with typed text; it goes on once the form no longer holds them.
    void linkWaitsForTypedServerDetails()
    {
        SettingsWindow window;
        window.typeInto("ftpHostField", QStringLiteral("ftp.example.org"));
        auto* host = window.pane->findChild<QLineEdit*>(QStringLiteral("ftpHostField"));

        Q_EMIT window.context.events->navigateToDashboard({});
        QTest::qWait(500);
        QCOMPARE(window.context.navigation->currentDestination(), NavigationDestination::settings());
        QVERIFY(window.pane == window.shell.mainWindow()->findChild<PublishingPane*>());
        QCOMPARE(host->text(), QStringLiteral("ftp.example.org"));

        keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        QTRY_COMPARE(window.context.navigation->currentDestination(), NavigationDestination::dashboard());
    }

    // An IPv6 address is a host: "[::1]" is tested as typed, never refused as a host with a port in it.
    void ipv6HostIsTested()
    {
        SettingsWindow window;
        window.typeInto("ftpHostField", QStringLiteral("[::1]"));
        window.typeInto("ftpPortField", QStringLiteral("1"));
        window.typeInto("ftpUserField", QStringLiteral("me"));
        window.typeInto("ftpPasswordField", QStringLiteral("secret"));
        QSignalSpy finished(window.pane, &PublishingPane::testFinished);
        window.pane->findChild<QAbstractButton*>(QStringLiteral("ftpTestButton"))->setFocus(Qt::OtherFocusReason);
        keys({QStringLiteral("space")});
        QTRY_VERIFY_WITH_TIMEOUT(!window.pane->error().isEmpty() || !finished.isEmpty(), TestSupport::gitWaitMs);
        QVERIFY2(!window.pane->error().contains(QStringLiteral("Port field")), qPrintable(window.pane->error()));
        QCOMPARE(finished.size(), 1); // the server was asked (nothing listens there)
    }
};

int main(int argc, char* argv[])
{
    if (!TestEnv::useXDisplay())
        return 1;
    QApplication app(argc, argv);
    PublishingWindowTest test;
    return TestSupport::runFailingOnWarnings(&test, argc, argv);
}

#include "test_publishing_window.moc"
