// The publish sheet and its server folder picker, against the test environment's FTP server.
#include "support/WidgetTestMain.h"
#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "services/FTPService.h"
#include "sheets/publish/PublishSheet.h"
#include "sheets/publish/ServerFolderPicker.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>

Q_DECLARE_METATYPE(NamingStyle)
Q_DECLARE_METATYPE(FTPProtocol)

namespace {

// A folder on the FTP server, three levels down (the server refuses to remove anything higher).
struct ServerFolder {
    QString path;   // on the server
    QString onDisk; // the same folder on this disk
    ServerFolder()
    {
        path = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("pick")) + QStringLiteral("/www");
        onDisk = TestEnv::ftp().root + path;
        QDir().mkpath(onDisk);
    }
};

template <typename T>
T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

Alert* openAlert(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* alert = qobject_cast<Alert*>(widget); alert && alert->isVisible() && alert->objectName() == name)
            return alert;
        for (auto* alert : widget->findChildren<Alert*>(name)) {
            if (alert->isVisible())
                return alert;
        }
    }
    return nullptr;
}

QAbstractButton* alertButton(Alert* alert, const QString& text)
{
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestPublishSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ProjectStore> m_store;

    AppContext context() const
    {
        AppContext c;
        c.settings = m_settings.get();
        c.projectStore = m_store.get();
        return c;
    }

    Project project(const QString& folder, std::optional<QString> remote = std::nullopt)
    {
        Project p;
        p.id = QUuid::createUuid();
        p.name = QStringLiteral("Bakery");
        p.path = folder;
        p.publishRemotePath = remote;
        m_store->setProjects({p});
        return p;
    }

    static bool settled(PublishSheet& sheet)
    {
        return QTest::qWaitFor([&] { return !sheet.picker()->isLoading(); }, 20000);
    }

    void useSftp()
    {
        const TestEnv::SshAccount a = TestEnv::ssh();
        m_settings->setFtpHost(a.host);
        m_settings->setFtpPort(QString::number(a.port));
        m_settings->setFtpUsername(a.user);
        m_settings->setFtpPassword(a.password);
        m_settings->setFtpProtocol(FTPProtocol::sftp);
    }

    static QAbstractButton* openButton(ServerFolderPicker* picker, const QString& name)
    {
        for (auto* button : picker->findChildren<QAbstractButton*>(QStringLiteral("openFolder"))) {
            if (button->text() == name)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QVERIFY(TestEnv::trustSshServer(FTPService::knownHostsFile()));
        m_settings = std::make_unique<AppSettings>();
        m_store = std::make_unique<ProjectStore>();
    }

    void init()
    {
        const TestEnv::FtpAccount a = TestEnv::ftp();
        // Spaces around the values: the sheet trims them.
        m_settings->setFtpHost(QStringLiteral(" ") + a.host + QStringLiteral("\n"));
        m_settings->setFtpPort(QString::number(a.port) + QStringLiteral(" "));
        m_settings->setFtpUsername(a.user);
        m_settings->setFtpPassword(a.password);
        m_settings->setFtpProtocol(FTPProtocol::ftp);
        m_settings->setNamingStyle(NamingStyle::vimbo);
        m_settings->setHasSeenPublishHint(false);
    }

    void words_data()
    {
        QTest::addColumn<NamingStyle>("level");
        QTest::addColumn<bool>("publishedBefore");
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("hint");
        const QString first = QStringLiteral("Upload your files to your web server.");
        const QString again = QStringLiteral("Re-upload your latest changes.");
        const QString viaFtp = QStringLiteral(
            "This will upload your files to your web server via FTP. Make sure your FTP details are set up in Settings.");
        QString viaSftp = viaFtp;
        viaSftp.replace(QStringLiteral("via FTP"), QStringLiteral("via SFTP"));
        QTest::newRow("first, friendly, ftp") << NamingStyle::vimbo << false << FTPProtocol::ftp
                                             << "Publish your project" << first << viaFtp;
        QTest::newRow("first, git, sftp") << NamingStyle::git << false << FTPProtocol::sftp << "Deploy your project"
                                          << first << viaSftp;
        QTest::newRow("again") << NamingStyle::vimbo << true << FTPProtocol::ftp << "Publish" << again << "";
    }

    void words()
    {
        QFETCH(NamingStyle, level);
        QFETCH(bool, publishedBefore);
        QFETCH(FTPProtocol, protocol);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, hint);
        m_settings->setNamingStyle(level);
        m_settings->setFtpProtocol(protocol);
        Project p = project(QDir::tempPath());
        if (publishedBefore)
            p.lastPublishedAt = QDateTime::currentDateTimeUtc();
        PublishSheet sheet(context(), p);
        QCOMPARE(child<TokenLabel>(&sheet, "title")->text(), title);
        QCOMPARE(child<TokenLabel>(&sheet, "subtitle")->text(), subtitle);
        QCOMPARE(child<QWidget>(&sheet, "firstPublishHint")->isVisibleTo(&sheet), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(child<TokenLabel>(&sheet, "hintText")->text(), hint);
        QCOMPARE(child<StyledButton>(&sheet, "publishButton")->text(), level == NamingStyle::git ? "Deploy" : "Publish");
        // The frame is 480 by 500 with or without the hint, everything inside it 28 points from its edges.
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(480, 500));
        auto* publish = child<StyledButton>(&sheet, "publishButton");
        QCOMPARE(publish->mapTo(&sheet, QPoint(0, publish->height())).y(), 500 - 28);
    }

    void pickerMovesCreatesAndDeletes()
    {
        const ServerFolder server;
        for (const char* name : {"beta", "Alpha", "gamma/inner"})
            QDir().mkpath(server.onDisk + QLatin1Char('/') + QLatin1String(name));
        QFile(server.onDisk + QStringLiteral("/page.html")).open(QIODevice::WriteOnly);

        PublishSheet sheet(context(), project(QDir::tempPath(), server.path));
        sheet.show();
        ServerFolderPicker* picker = sheet.picker();
        QVERIFY(settled(sheet));
        QCOMPARE(picker->remotePath(), server.path); // a saved folder is listed without asking for the home folder
        QCOMPARE(picker->shownFolders(), (QStringList{"Alpha", "beta", "gamma"}));
        QVERIFY(child<QWidget>(picker, "parentFolder"));
        QVERIFY(child<StyledButton>(&sheet, "publishButton")->isEnabled());

        // Into a folder and back up.
        picker->navigateInto(QStringLiteral("Alpha"));
        QVERIFY(!child<StyledButton>(&sheet, "publishButton")->isEnabled()); // while the listing runs
        QVERIFY(settled(sheet));
        QCOMPARE(picker->remotePath(), server.path + QStringLiteral("/Alpha"));
        QVERIFY(picker->findChild<QWidget*>("emptyFolder"));
        picker->navigateUp();
        QVERIFY(settled(sheet));
        QCOMPARE(picker->remotePath(), server.path);

        // A new folder, its name trimmed; the list stays in the same folder.
        child<QAbstractButton>(picker, "newFolder")->click();
        auto* field = child<QLineEdit>(picker, "newFolderName");
        QVERIFY(field->isVisibleTo(&sheet));
        QTest::keyClicks(field, QStringLiteral("  my site  "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isNewFolderShown() && !picker->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/my site")).isDir());
        QVERIFY(picker->shownFolders().contains(QStringLiteral("my site")));
        QVERIFY(sheet.isVisible()); // Return in the field didn't publish or close anything
        QVERIFY(!sheet.isPublishing());

        // Deleting asks first, naming the folder; Cancel keeps it.
        picker->askToDelete(QStringLiteral("beta"));
        Alert* alert = openAlert(QStringLiteral("deleteFolderAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Delete folder?"));
        QCOMPARE(alert->informativeText(),
                 QString::fromUtf16(u"Are you sure you want to delete “beta”? This will remove the folder and all of its "
                                    u"contents from the server. This cannot be undone."));
        alertButton(alert, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!openAlert(QStringLiteral("deleteFolderAlert")), TestSupport::gitWaitMs);
        QVERIFY(!picker->isDeleting());
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/beta")).isDir());

        picker->askToDelete(QStringLiteral("beta"));
        alertButton(openAlert(QStringLiteral("deleteFolderAlert")), QStringLiteral("Delete"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isDeleting() && !picker->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(!picker->error());
        QVERIFY(!QFileInfo::exists(server.onDisk + QStringLiteral("/beta")));
        QCOMPARE(picker->shownFolders(), (QStringList{"Alpha", "gamma", "my site"}));

        // The server refuses to remove a folder that isn't empty: the sentence shows in place of the rows.
        picker->deleteFolder(QStringLiteral("gamma"));
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isDeleting(), TestSupport::gitWaitMs);
        QVERIFY(picker->error());
        QVERIFY(picker->shownFolders().isEmpty());
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/gamma/inner")).isDir());
    }

    void folderNamesThatCantBeUsed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dot") << ".";
        QTest::newRow("two dots") << "..";
        QTest::newRow("two dots inside") << "x..y";
        QTest::newRow("tab") << "a\tb";
    }

    void folderNamesThatCantBeUsed()
    {
        QFETCH(QString, name);
        const ServerFolder server;
        PublishSheet sheet(context(), project(QDir::tempPath(), server.path));
        sheet.show();
        QVERIFY(settled(sheet));
        ServerFolderPicker* picker = sheet.picker();
        picker->showNewFolder();
        picker->setNewFolderName(name);
        picker->createFolder();
        QCOMPARE(picker->error(), std::optional(QStringLiteral("Folder name cannot contain slashes or \"..\"")));
        QVERIFY(!picker->isCreating());
        QVERIFY(picker->isNewFolderShown());
        QCOMPARE(QDir(server.onDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    void publishesAndHoldsBackPrivateFiles_data()
    {
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("key extension")
            << "deploy.pem" << QByteArray("-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
        QTest::newRow("no extension") << "deploy_key"
                                      << QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                                                    "-----END OPENSSH PRIVATE KEY-----\n");
    }
    void publishesAndHoldsBackPrivateFiles()
    {
        QFETCH(QString, keyFile);
        QFETCH(QByteArray, key);
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
        repo.write(QStringLiteral("css/site.css"), "body{}\n");
        repo.write(keyFile, key);
        const Project p = project(repo.path(), server.path);
        PublishSheet sheet(context(), p);
        sheet.show();
        QVERIFY(settled(sheet));
        // Spaces around the chosen folder are trimmed before it is kept and used.
        sheet.picker()->showState(server.path + QStringLiteral("  "), {}, std::nullopt, false);

        child<StyledButton>(&sheet, "publishButton")->click();
        QVERIFY(sheet.isPublishing());
        QVERIFY(!child<StyledButton>(&sheet, "cancelButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(openAlert(QStringLiteral("heldBackAlert")), TestSupport::gitWaitMs);
        Alert* alert = openAlert(QStringLiteral("heldBackAlert"));
        QVERIFY(alert->informativeText().startsWith(QString::fromUtf16(u"“") + keyFile
                                                    + QString::fromUtf16(u"” may hold a private key")));
        QTest::keyClick(&sheet, Qt::Key_Escape); // the sheet stays while a run is under way
        QVERIFY(sheet.isVisible());
        QTest::keyClick(alert, Qt::Key_Return); // leaves the file out
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isComplete(), TestSupport::gitWaitMs);

        QVERIFY(child<StyledButton>(&sheet, "doneButton")->isVisibleTo(&sheet));
        QVERIFY(child<QWidget>(&sheet, "successRow")->isVisibleTo(&sheet));
        QCOMPARE(sheet.uploadedCount(), 2);
        QCOMPARE(sheet.totalFiles(), 2);
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/css/site.css")).isFile());
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/index.html")).isFile());
        QVERIFY(!QFileInfo::exists(server.onDisk + u'/' + keyFile));
        const std::optional<Project> stored = m_store->project(p.id);
        QVERIFY(stored->lastPublishedAt);
        QCOMPARE(stored->publishRemotePath, std::optional(server.path));
        QVERIFY(m_settings->hasSeenPublishHint());
        QVERIFY(!child<QWidget>(&sheet, "firstPublishHint")->isVisibleTo(&sheet));
        QCOMPARE(child<TokenLabel>(&sheet, "title")->text(), QStringLiteral("Publish your project"));
        QTest::keyClick(&sheet, Qt::Key_Escape); // "Done", as Return is
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }

    // The question about private files can call the publish off: nothing goes up and the sheet is ready again.
    void heldBackQuestionCancelsThePublish_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void heldBackQuestionCancelsThePublish()
    {
        QFETCH(bool, byEscape);
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
        repo.write(QStringLiteral("deploy.pem"),
                   "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
        const Project p = project(repo.path(), server.path);
        PublishSheet sheet(context(), p);
        sheet.show();
        QVERIFY(settled(sheet));
        sheet.picker()->showState(server.path, {}, std::nullopt, false);

        child<StyledButton>(&sheet, "publishButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(openAlert(QStringLiteral("heldBackAlert")), TestSupport::gitWaitMs);
        Alert* alert = openAlert(QStringLiteral("heldBackAlert"));
        if (byEscape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            child<QAbstractButton>(alert, "cancelPublish")->click();

        QTRY_VERIFY(!sheet.isPublishing());
        QVERIFY(sheet.isVisible());
        QVERIFY(!sheet.isComplete());
        QVERIFY(child<StyledButton>(&sheet, "publishButton")->isEnabled());
        QVERIFY(sheet.picker()->isVisibleTo(&sheet));
        QVERIFY(!child<QWidget>(&sheet, "errorRow")->isVisibleTo(&sheet));
        QVERIFY(!m_store->project(p.id)->lastPublishedAt);
        QCOMPARE(QDir(server.onDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    void outsideFolderIsRefused()
    {
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "x\n");
        Project p = project(repo.path(), server.path);
        p.publishOutputPath = QStringLiteral("../");
        PublishSheet sheet(context(), p);
        sheet.show();
        QVERIFY(settled(sheet));
        sheet.publish();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPublishing(), TestSupport::gitWaitMs);
        QCOMPARE(child<TokenLabel>(&sheet, "errorText")->text(),
                 QString::fromUtf16(u"Couldn’t read your project files: The folder to publish must be inside the "
                                    u"project folder."));
        QVERIFY(child<QWidget>(&sheet, "errorRow")->isVisibleTo(&sheet));
        QVERIFY(sheet.picker()->isVisibleTo(&sheet));
        QVERIFY(!m_store->project(p.id)->lastPublishedAt);
        QCOMPARE(QDir(server.onDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // Return opens the highlighted folder; Publish is pressed from itself (or by Ctrl+Return), never by a Return
    // meant for a folder.
    void returnOpensTheHighlightedFolder()
    {
        const ServerFolder server;
        QDir().mkpath(server.onDisk + QStringLiteral("/site"));
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
        PublishSheet sheet(context(), project(repo.path(), server.path));
        sheet.show();
        QVERIFY(settled(sheet));
        ServerFolderPicker* picker = sheet.picker();
        QAbstractButton* site = openButton(picker, QStringLiteral("site"));
        QVERIFY(site);
        site->setFocus(Qt::TabFocusReason);
        QTest::keyClick(site, Qt::Key_Return);
        QVERIFY(!sheet.isPublishing());
        QVERIFY(settled(sheet));
        QCOMPARE(picker->remotePath(), server.path + QStringLiteral("/site"));

        // Return with the focus elsewhere in the sheet does nothing.
        auto* cancel = child<StyledButton>(&sheet, "cancelButton");
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!sheet.isPublishing());
        QVERIFY(sheet.isVisible());

        auto* publish = child<StyledButton>(&sheet, "publishButton");
        publish->setFocus(Qt::TabFocusReason);
        QTest::keyClick(publish, Qt::Key_Return);
        QVERIFY(sheet.isPublishing());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isComplete(), TestSupport::gitWaitMs);
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/site/index.html")).isFile());
        QVERIFY(!QFileInfo::exists(server.onDisk + QStringLiteral("/index.html")));
    }

    void ctrlReturnPublishes()
    {
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
        PublishSheet sheet(context(), project(repo.path(), server.path));
        sheet.show();
        QVERIFY(settled(sheet));
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(!sheet.isPublishing());
        QTest::keyClick(&sheet, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(sheet.isPublishing());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isComplete(), TestSupport::gitWaitMs);
        QVERIFY(QFileInfo(server.onDisk + QStringLiteral("/index.html")).isFile());
    }

    // A remembered folder the server now configured doesn't have (the server changed, or the folder is gone):
    // the picker starts at the server's home folder and says so; nothing reads "Access denied".
    void rememberedFolderNotOnThisServer_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::newRow("ftp") << FTPProtocol::ftp;
        QTest::newRow("sftp") << FTPProtocol::sftp;
    }
    void rememberedFolderNotOnThisServer()
    {
        QFETCH(FTPProtocol, protocol);
        if (protocol == FTPProtocol::sftp)
            useSftp();
        const QString remembered = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("gone")) + QStringLiteral("/www");
        PublishSheet sheet(context(), project(QDir::tempPath(), remembered));
        sheet.show();
        QVERIFY(settled(sheet));
        ServerFolderPicker* picker = sheet.picker();
        const QString home = protocol == FTPProtocol::sftp ? QStringLiteral("/home/") + TestEnv::ssh().user
                                                           : QStringLiteral("/");
        QCOMPARE(picker->remotePath(), home);
        QCOMPARE(picker->error(), std::nullopt);
        QCOMPARE(picker->notice(), QString::fromUtf16(u"Your saved folder “") + remembered
                                       + QString::fromUtf16(u"” wasn’t found on this server, so the list starts at "
                                                            u"your home folder."));
        QVERIFY(child<QWidget>(picker, "folderNotice")->isVisibleTo(&sheet));

        // Opening a folder that is gone meanwhile says it is missing, not that access was denied.
        picker->navigateInto(TestEnv::uniqueName(QStringLiteral("gone")));
        QVERIFY(settled(sheet));
        QVERIFY(picker->error());
        QVERIFY2(picker->error()->contains(QString::fromUtf16(u"wasn’t found on your server")), qPrintable(*picker->error()));
        QVERIFY(picker->notice().isEmpty());
    }

    // A wrong FTP password: one sentence, the same as for SFTP.
    void wrongPasswordIsOneSentence_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::newRow("ftp") << FTPProtocol::ftp;
        QTest::newRow("sftp") << FTPProtocol::sftp;
    }
    void wrongPasswordIsOneSentence()
    {
        QFETCH(FTPProtocol, protocol);
        if (protocol == FTPProtocol::sftp)
            useSftp();
        m_settings->setFtpPassword(QStringLiteral("wrong"));
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "x\n");
        PublishSheet sheet(context(), project(repo.path(), server.path));
        sheet.show();
        QVERIFY(settled(sheet));
        const QString sentence = QString::fromUtf16(
            u"Your server username or password isn’t working. Double-check your credentials and try again.");
        QCOMPARE(sheet.picker()->error(), std::optional(sentence));
        sheet.publish();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPublishing(), TestSupport::gitWaitMs);
        QCOMPARE(sheet.errorMessage(), std::optional(sentence));
    }

    // The status drawn while the files go up counts them one by one as each starts.
    void uploadingStatusReachesTheScreen()
    {
        const ServerFolder server;
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "x\n");
        repo.write(QStringLiteral("about.html"), "y\n");
        PublishSheet sheet(context(), project(repo.path(), server.path));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(settled(sheet));
        auto* status = child<TokenLabel>(&sheet, "statusMessage");
        QStringList drawn;
        struct Recorder : QObject {
            QStringList* drawn;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) {
                    const QString text = static_cast<QLabel*>(watched)->text();
                    if (drawn->isEmpty() || drawn->constLast() != text)
                        *drawn << text;
                }
                return false;
            }
        } recorder;
        recorder.drawn = &drawn;
        status->installEventFilter(&recorder);
        sheet.publish();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isComplete(), TestSupport::gitWaitMs);
        status->removeEventFilter(&recorder);
        // Each file's number shows as it starts, the first one too.
        const qsizetype first = drawn.indexOf(QStringLiteral("Uploading file 1 of 2..."));
        QVERIFY2(first >= 0, qPrintable(drawn.join(" | ")));
        QVERIFY2(drawn.indexOf(QStringLiteral("Uploading file 2 of 2...")) > first, qPrintable(drawn.join(" | ")));
    }

    // A file whose name has a line break is left out and named; the rest goes up (the SFTP run used to stop).
    void unsendableNameIsSkipped_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::newRow("ftp") << FTPProtocol::ftp;
        QTest::newRow("sftp") << FTPProtocol::sftp;
    }
    void unsendableNameIsSkipped()
    {
        QFETCH(FTPProtocol, protocol);
        QString remote, onDisk;
        if (protocol == FTPProtocol::sftp) {
            useSftp();
            onDisk = TestEnv::ssh().dir + QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("lines"));
            remote = onDisk;
            QVERIFY(QDir().mkpath(onDisk));
            QVERIFY(TestEnv::giveToSshUser(onDisk));
        } else {
            const ServerFolder server;
            remote = server.path;
            onDisk = server.onDisk;
        }
        GitFixture repo;
        repo.write(QStringLiteral("index.html"), "x\n");
        repo.write(QStringLiteral("two\nlines.html"), "y\n");
        PublishSheet sheet(context(), project(repo.path(), remote));
        sheet.show();
        QVERIFY(settled(sheet));
        sheet.publish();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isPublishing(), TestSupport::gitWaitMs);
        QVERIFY2(sheet.isComplete(), qPrintable(sheet.errorMessage().value_or(QString())));
        QVERIFY(QFileInfo(onDisk + QStringLiteral("/index.html")).isFile());
        QCOMPARE(QDir(onDisk).entryList(QDir::Files), QStringList{QStringLiteral("index.html")});
        QCOMPARE(sheet.unsendable().size(), 1);
        auto* note = child<TokenLabel>(&sheet, "unsendableNote");
        QVERIFY(note->isVisibleTo(&sheet));
        QCOMPARE(note->text(), QString::fromUtf16(u"Left out “two↵lines.html”: its name has a line break or another "
                                                  u"character that can’t be sent to a server."));
    }

    // The first SFTP connection shows the server's fingerprint and asks; trusted, the list loads.
    void newServerKeyIsAskedAbout()
    {
        useSftp();
        const QString knownHosts = FTPService::knownHostsFile();
        QVERIFY(QFile::remove(knownHosts));
        const auto restore = qScopeGuard([&] { TestEnv::trustSshServer(knownHosts); });
        PublishSheet sheet(context(), project(QDir::tempPath(), TestEnv::ssh().dir));
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(openAlert(QStringLiteral("hostKeyAlert")), TestSupport::gitWaitMs);
        Alert* alert = openAlert(QStringLiteral("hostKeyAlert"));
        QCOMPARE(alert->text(), QStringLiteral("Trust this server?"));
        QVERIFY(alert->findChild<QLabel*>(QStringLiteral("hostKeyFingerprint"))->text().startsWith(QStringLiteral("SHA256:")));
        alertButton(alert, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.picker()->error(), TestSupport::gitWaitMs);
        QCOMPARE(*sheet.picker()->error(), ServerFolderPicker::untrustedSentence());
        QVERIFY(!QFileInfo::exists(knownHosts) || QFileInfo(knownHosts).size() == 0);

        sheet.picker()->loadRemoteFolder();
        QTRY_VERIFY_WITH_TIMEOUT(openAlert(QStringLiteral("hostKeyAlert")), TestSupport::gitWaitMs);
        alertButton(openAlert(QStringLiteral("hostKeyAlert")), QStringLiteral("Trust Server"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.picker()->isLoading() && !openAlert(QStringLiteral("hostKeyAlert")),
                                 TestSupport::gitWaitMs);
        QCOMPARE(sheet.picker()->error(), std::nullopt);
        QVERIFY(QFileInfo(knownHosts).size() > 0);
    }

    // Over plain FTP the sheet says when the server offers no encryption.
    void serverWithoutEncryptionIsNamed_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain server") << false;
        QTest::newRow("server with TLS") << true;
    }
    void serverWithoutEncryptionIsNamed()
    {
        QFETCH(bool, tls);
        if (tls)
            m_settings->setFtpPort(QString::number(TestEnv::ftps().port));
        const ServerFolder server;
        PublishSheet sheet(context(), project(QDir::tempPath(), server.path));
        sheet.show();
        QVERIFY(settled(sheet));
        QCOMPARE(sheet.picker()->error(), std::nullopt);
        if (tls) {
            QTest::qWait(1000);
            QVERIFY(!child<QWidget>(&sheet, "noEncryptionNote")->isVisibleTo(&sheet));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>(&sheet, "noEncryptionNote")->isVisibleTo(&sheet),
                                     TestSupport::gitWaitMs);
        }
    }
};

VK_WIDGET_TEST_MAIN(TestPublishSheet)
#include "test_publish_sheet.moc"
