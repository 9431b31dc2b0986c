#include "git/FolderFile.h"
#include "git/GitSetup.h"
#include "platform/UserDefaults.h"
#include "projects/FolderMetadataFile.h"
#include "projects/ProjectStore.h"
#include "projects/RepositoryDiscovery.h"
#include "projects/TossedIdeaStore.h"
#include "support/FullDisk.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString git(const QString& folder, const QStringList& args)
{
    const auto result = TestEnv::runProcess(QStringLiteral("git"), args, folder);
    return QString::fromUtf8(result.out).trimmed();
}

void makeRepository(const QString& folder)
{
    QDir().mkpath(folder);
    git(folder, {"init", "-q"});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void waitForBackgroundCommits()
{
    QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
}

QStringList names(const QList<Project>& projects)
{
    QStringList list;
    for (const Project& p : projects)
        list << p.name;
    return list;
}

// Runs `work` with standard output captured; gives what it printed.
QByteArray captureStdout(const std::function<void()>& work)
{
    std::fflush(stdout);
    QTemporaryFile capture;
    capture.open();
    const int saved = dup(STDOUT_FILENO);
    dup2(capture.handle(), STDOUT_FILENO);
    work();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

Project projectAt(const QString& path, const QString& name, const QDateTime& createdAt)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = createdAt;
    return p;
}
}

class StoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }
    void init()
    {
        auto defaults = UserDefaults::open();
        defaults->clear();
        defaults->sync();
    }
    void cleanup() { waitForBackgroundCommits(); }

    void createNewProjectInEmptyFolder();
    void createNewProjectOutlivingTheStore();
    void createNewProjectWithOwnIgnoreFile();
    void openExistingRepositoryCommitsOnlyTheIgnoreFile();
    void openRegisteredFolders();
    void importedAddressesPassTheChecks_data();
    void importedAddressesPassTheChecks();
    void parentFolderBecomesGroup();
    void discovery();
    void ignoreFileCompletion_data();
    void ignoreFileCompletion();
    void unreadableIgnoreFileIsLeftAlone();
    void metadataFileMustBeRegular_data();
    void metadataFileMustBeRegular();
    void fullDiskKeepsFolderFiles();
    void unwrittenMetadataIsTold();
    void fullDiskKeepsTheSettingsFile();
    void persistenceFallsBackToBackup();
    void percentEncodedPathsAreRepaired();
    void displayOrderAndMoving();
    void groupsAndChanges();
};

void StoreTest::createNewProjectInEmptyFolder()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath("My Site");
    QDir().mkpath(folder);
    ProjectStore store;
    const auto project = QCoro::waitFor(store.createNewProject(folder));
    QVERIFY(project);
    QCOMPARE(project->name, QStringLiteral("My Site"));
    QCOMPARE(project->path, folder);
    QCOMPARE(store.projects().size(), 1);
    QCOMPARE(QString::fromUtf8(readFile(folder + "/.gitignore")), GitService::defaultGitignore());
    waitForBackgroundCommits();
    QCOMPARE(git(folder, {"log", "--format=%s"}), QStringLiteral("Set up project"));
    const QJsonObject metadata = QJsonDocument::fromJson(readFile(folder + "/.vimbokelve.json")).object();
    QCOMPARE(metadata.keys(), (QStringList{"isForked", "isSynced", "name"}));
    QCOMPARE(metadata.value("name").toString(), QStringLiteral("My Site"));
    QCOMPARE(git(folder, {"status", "--porcelain"}), QString());

    // The list survives a restart.
    ProjectStore reloaded;
    QCOMPARE(reloaded.projects(), store.projects());
}

void StoreTest::createNewProjectOutlivingTheStore()
{
    QTemporaryDir folder;
    auto* store = new ProjectStore;
    auto task = store->createNewProject(folder.path());
    delete store;
    QVERIFY(!QCoro::waitFor(std::move(task)));
    QVERIFY(!UserDefaults::open()->contains("vimbokelve.projects"));
}

void StoreTest::createNewProjectWithOwnIgnoreFile()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(".gitignore"), "*.log\n");
    writeFile(folder.filePath("index.html"), "<p>draft</p>\n");
    ProjectStore store;
    QVERIFY(QCoro::waitFor(store.createNewProject(folder.path())));
    waitForBackgroundCommits();
    // The first commit records the ignore file alone; the user's files stay unsaved.
    QCOMPARE(git(folder.path(), {"log", "--format=%s"}), QStringLiteral("Updated project settings"));
    QCOMPARE(git(folder.path(), {"show", "--name-only", "--format=", "HEAD"}), QStringLiteral(".gitignore"));
    QCOMPARE(git(folder.path(), {"status", "--porcelain"}), QStringLiteral("?? index.html"));
}

void StoreTest::openExistingRepositoryCommitsOnlyTheIgnoreFile()
{
    GitFixture repo;
    repo.write(".gitignore", "*.log");
    repo.write("notes.txt", "one\n");
    repo.write(".vimbokelve.json", R"({"name":"Old name","isSynced":false})");
    repo.commit("Start");
    repo.addRemote("origin", "https://github.com/al/site.git");
    repo.write("notes.txt", "one\ntwo\n");            // pending change
    repo.write("id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n"); // pending, private
    repo.write("staged.txt", "staged\n");
    repo.git({"add", "staged.txt"});

    ProjectStore store;
    const QList<Project> added = QCoro::waitFor(store.openExistingProjects(QStringList{repo.path()}));
    QCOMPARE(added.size(), 1);
    const Project project = added.first();
    QCOMPARE(project.name, QFileInfo(repo.path()).fileName()); // the file did not say it was shared
    QVERIFY(project.isSynced);
    QCOMPARE(project.remoteURL, QStringLiteral("https://github.com/al/site.git"));
    QVERIFY(project.lastBackedUpAt);
    waitForBackgroundCommits();

    QCOMPARE(QString::fromUtf8(repo.read(".gitignore")),
             QStringLiteral("*.log\n\n# VimboKelve local metadata\n.vimbokelve.json\n.omc/\n.claude/\n"));
    QCOMPARE(repo.git({"log", "--format=%s"}), QStringLiteral("Updated project settings\nStart"));
    QCOMPARE(repo.git({"show", "--name-status", "--format=", "HEAD"}),
             QStringLiteral("M\t.gitignore\nD\t.vimbokelve.json"));
    QCOMPARE(repo.git({"status", "--porcelain"}), QStringLiteral(" M notes.txt\nA  staged.txt\n?? id_rsa"));
    QVERIFY(QFileInfo::exists(repo.filePath(".vimbokelve.json")));
}

void StoreTest::openRegisteredFolders()
{
    GitFixture repo;
    repo.commitFile("a.txt", "a", "Start");
    ProjectStore store;
    const Project first = QCoro::waitFor(store.openExistingProjects(QStringList{repo.path()})).first();
    store.togglePin(first.id);
    waitForBackgroundCommits();

    // Still a repository: given back unchanged, nothing added.
    const QList<Project> again = QCoro::waitFor(store.openExistingProjects(QStringList{repo.path()}));
    QCOMPARE(again, QList<Project>{*store.project(first.id)});
    QCOMPARE(store.projects().size(), 1);

    // Its repository is gone: registered afresh; a planted metadata file restores what passes the checks.
    QDir(repo.filePath(".git")).removeRecursively();
    repo.write(".vimbokelve.json", R"({"name":"Shop","isSynced":true,"remoteURL":"--upload-pack=touch /tmp/x",
        "publishOutputPath":"../../.ssh","publishRemotePath":"/www","lastKelvedAt":"2024-03-05T10:20:30Z"})");
    const Project renewed = QCoro::waitFor(store.openExistingProjects(QStringList{repo.path()})).first();
    QVERIFY(renewed.id != first.id);
    QCOMPARE(store.projects().size(), 1);
    QCOMPARE(renewed.name, QStringLiteral("Shop"));
    QVERIFY(renewed.isSynced);
    QVERIFY(!renewed.remoteURL);
    QVERIFY(!renewed.publishOutputPath);
    QCOMPARE(renewed.publishRemotePath, QStringLiteral("/www"));
    QVERIFY(!renewed.isPinned);
    QVERIFY(GitService::isRepository(repo.path()));
}

void StoreTest::importedAddressesPassTheChecks_data()
{
    QTest::addColumn<QString>("origin");    // empty: no origin
    QTest::addColumn<QString>("metadata");  // the metadata file's text, empty: none
    QTest::addColumn<QString>("remoteURL"); // empty: none kept
    QTest::addColumn<QString>("publishedURL");
    const QString site = QStringLiteral("https://github.com/al/site.git");
    QTest::newRow("origin kept") << site << "" << site << "";
    QTest::newRow("origin with option host") << "ssh://-oProxyCommand=touch${IFS}x/r" << "" << "" << "";
    QTest::newRow("origin scp-like option host") << "x@-oProxyCommand=y:p" << "" << "" << "";
    QTest::newRow("origin through a program") << "ext::sh -c touch% x" << "" << "" << "";
    QTest::newRow("origin local path") << "/tmp/elsewhere" << "" << "" << "";
    QTest::newRow("metadata option host")
        << "" << R"({"name":"Shop","isSynced":true,"remoteURL":"x@-oProxyCommand=y:p"})" << "" << "";
    QTest::newRow("published https kept")
        << "" << R"({"name":"Shop","isSynced":true,"publishedURL":"https://shop.example/"})" << ""
        << "https://shop.example/";
    QTest::newRow("published http kept")
        << "" << R"({"name":"Shop","isSynced":true,"publishedURL":"http://shop.example/a"})" << ""
        << "http://shop.example/a";
    QTest::newRow("published script")
        << "" << R"j({"name":"Shop","isSynced":true,"publishedURL":"javascript:alert(1)"})j" << "" << "";
    QTest::newRow("published file")
        << "" << R"({"name":"Shop","isSynced":true,"publishedURL":"file:///etc/passwd"})" << "" << "";
    QTest::newRow("published with line break")
        << "" << R"({"name":"Shop","isSynced":true,"publishedURL":"https://shop.example/\nx"})" << "" << "";
}

// The folder's own origin and its metadata file are outside input: only addresses that pass the checks are kept.
void StoreTest::importedAddressesPassTheChecks()
{
    QFETCH(QString, origin);
    QFETCH(QString, metadata);
    QFETCH(QString, remoteURL);
    QFETCH(QString, publishedURL);
    GitFixture repo;
    repo.commitFile("a.txt", "a", "Start");
    if (!origin.isEmpty())
        repo.git({"config", "remote.origin.url", origin});
    if (!metadata.isEmpty())
        repo.write(".vimbokelve.json", metadata.toUtf8());

    ProjectStore store;
    const QList<Project> added = QCoro::waitFor(store.openExistingProjects(QStringList{repo.path()}));
    QCOMPARE(added.size(), 1);
    const Project stored = *store.project(added.first().id);
    QCOMPARE(stored.remoteURL.value_or(QString()), remoteURL);
    QCOMPARE(stored.publishedURL.value_or(QString()), publishedURL);
    waitForBackgroundCommits();
    const auto written = Project::FolderMetadata::fromJson(readFile(repo.filePath(".vimbokelve.json")));
    QVERIFY(written);
    QCOMPARE(written->remoteURL.value_or(QString()), remoteURL);
}

void StoreTest::parentFolderBecomesGroup()
{
    QTemporaryDir parent;
    const QString root = parent.filePath("Clients");
    makeRepository(root + "/beta");
    makeRepository(root + "/Alpha");
    makeRepository(root + "/misc/gamma");
    makeRepository(root + "/node_modules/lib");
    makeRepository(root + "/.hidden/secret");
    writeFile(root + "/Alpha/.vimbokelve.json", R"({"name":"Alpha Shop","isSynced":true})");

    ProjectStore store;
    const QList<Project> added = QCoro::waitFor(store.openExistingProjects(QStringList{root}));
    QCOMPARE(names(added), (QStringList{"Alpha Shop", "beta", "gamma"}));
    QCOMPARE(store.groups().size(), 1);
    const ProjectGroup group = store.groups().first();
    QCOMPARE(group.name, QStringLiteral("Clients"));
    QCOMPARE(group.sortOrder, qint64(1));
    for (const Project& p : added)
        QCOMPARE(p.groupId, group.id);
    QVERIFY(!GitService::isRepository(root));
    QCOMPARE(store.projects().size(), 3);

    // Picked again: a second group takes the same projects, which keep their ids.
    const QList<Project> again = QCoro::waitFor(store.openExistingProjects(QStringList{root}));
    QCOMPARE(store.groups().size(), 2);
    QCOMPARE(store.projects().size(), 3);
    QCOMPARE(again.first().id, added.first().id);
    QVERIFY(store.projectsInGroup(group.id).isEmpty());
    QCOMPARE(store.projectsInGroup(store.groups().last().id).size(), 3);
}

void StoreTest::discovery()
{
    QTemporaryDir parent;
    const QString root = parent.path();
    makeRepository(root + "/app10");
    makeRepository(root + "/app9");
    makeRepository(root + "/b/App");
    makeRepository(root + "/app");
    makeRepository(root + "/app/inner"); // inside a repository: not looked at
    makeRepository(root + "/x/y/deep");  // three levels down: not found
    makeRepository(root + "/build/out");
    QDir().mkpath(root + "/linked");
    writeFile(root + "/linked/.git", "gitdir: /elsewhere\n"); // a linked work tree: looked into instead
    makeRepository(root + "/linked/sub");
    QStringList found;
    for (const QString& path : discoverRepositories(root))
        found << QDir(root).relativeFilePath(path);
    QCOMPARE(found, (QStringList{"app", "b/App", "app10", "app9", "linked/sub"}));
    QVERIFY(discoverRepositories(root + "/missing").isEmpty());
}

void StoreTest::ignoreFileCompletion_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray block = "\n# VimboKelve local metadata\n";
    QTest::newRow("missing") << QByteArray() << "\n" + block + ".vimbokelve.json\n.omc/\n.claude/\n";
    QTest::newRow("no final line feed") << QByteArray("*.log") << "*.log\n" + block + ".vimbokelve.json\n.omc/\n.claude/\n";
    QTest::newRow("final line feed") << QByteArray("*.log\n") << "*.log\n" + block + ".vimbokelve.json\n.omc/\n.claude/\n";
    QTest::newRow("only .omc/") << QByteArray(".omc/\n") << ".omc/\n" + block + ".vimbokelve.json\n.claude/\n";
    QTest::newRow("present with spaces around")
        << QByteArray(" .vimbokelve.json\t\r\n.omc/  \n\t.claude/\n")
        << QByteArray(" .vimbokelve.json\t\r\n.omc/  \n\t.claude/\n");
    QTest::newRow("only inside longer lines")
        << QByteArray("# .vimbokelve.json\n.omc/x\nfoo.claude/\n")
        << QByteArray("# .vimbokelve.json\n.omc/x\nfoo.claude/\n") + block + ".vimbokelve.json\n.omc/\n.claude/\n";
}

void StoreTest::ignoreFileCompletion()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder; // not a repository: every git step fails quietly
    if (!before.isEmpty())
        writeFile(folder.filePath(".gitignore"), before);
    Project p = projectAt(folder.path(), "Plain", QDateTime::currentDateTimeUtc());
    FolderMetadataFile::write(p);
    QCOMPARE(readFile(folder.filePath(".gitignore")), after);
    QVERIFY(QFileInfo::exists(folder.filePath(".vimbokelve.json")));

    // A folder that no longer exists: nothing written, nothing thrown.
    p.path = folder.filePath("gone");
    FolderMetadataFile::write(p);
    QVERIFY(!QFileInfo::exists(p.path));
}

void StoreTest::unreadableIgnoreFileIsLeftAlone()
{
    GitFixture repo;
    repo.commitFile("a.txt", "a", "Start");
    QDir().mkpath(repo.filePath(".gitignore")); // exists, cannot be read as a file
    repo.write(".gitignore/keep", "x");
    FolderMetadataFile::write(projectAt(repo.path(), "Odd", QDateTime::currentDateTimeUtc()));
    waitForBackgroundCommits();
    QVERIFY(QFileInfo(repo.filePath(".gitignore")).isDir());
    QCOMPARE(repo.read(".gitignore/keep"), QByteArray("x"));
    QCOMPARE(repo.git({"log", "--format=%s"}), QStringLiteral("Start"));
}

void StoreTest::metadataFileMustBeRegular_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"link out", "link to a device", "pipe", "too large"})
        QTest::newRow(kind) << kind;
}

// A received folder's metadata file may be anything: only a regular file of a sane size is read or replaced.
void StoreTest::metadataFileMustBeRegular()
{
    QFETCH(QString, kind);
    QTemporaryDir folder; // not a repository: every git step fails quietly
    QTemporaryDir elsewhere;
    const QString metadata = folder.filePath(".vimbokelve.json");
    const QString outside = elsewhere.filePath("settings.json");
    const QByteArray outsideBytes = R"({"name":"Outside","isSynced":true})";
    writeFile(outside, outsideBytes);
    if (kind == "link out") {
        QVERIFY(QFile::link(outside, metadata));
    } else if (kind == "link to a device") {
        QVERIFY(QFile::link("/dev/zero", metadata));
    } else if (kind == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(metadata).constData(), 0600), 0);
    } else {
        const QByteArray padding(GitService::FolderFile::readLimit, 'x');
        writeFile(metadata, R"({"name":"Big","isSynced":true,"lastBackupError":")" + padding + R"("})");
    }

    QVERIFY(!FolderMetadataFile::read(folder.path()));
    FolderMetadataFile::write(projectAt(folder.path(), "Mine", QDateTime::currentDateTimeUtc()));
    QCOMPARE(readFile(outside), outsideBytes);
    if (kind == "too large") {
        // A regular file is replaced by the project's own record.
        const auto written = FolderMetadataFile::read(folder.path());
        QVERIFY(written);
        QCOMPARE(written->name, QStringLiteral("Mine"));
    } else {
        QCOMPARE(QFileInfo(metadata).isSymLink(), kind != "pipe");
    }
    // The ignore file, a regular file, is still completed.
    QVERIFY(readFile(folder.filePath(".gitignore")).contains(".vimbokelve.json\n"));
}

// Out of space, the metadata file and the tossed-ideas record keep their old content and the writer says so.
void StoreTest::fullDiskKeepsFolderFiles()
{
    FullDisk disk;
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QDateTime when = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:00Z"), Qt::ISODate);
    QVERIFY(FolderMetadataFile::write(projectAt(disk.path(), "Before", when)));
    const TossedIdea idea{QStringLiteral("Blue"), QStringLiteral("idea/blue"), QString(), QString(), when};
    QVERIFY(TossedIdeaStore::append(idea, disk.path()));
    const QByteArray metadataBefore = readFile(disk.filePath(".vimbokelve.json"));
    const QByteArray recordBefore = readFile(TossedIdeaStore::filePath(disk.path()));
    const QByteArray ignoreBefore = readFile(disk.filePath(".gitignore"));
    QVERIFY(!metadataBefore.isEmpty() && !recordBefore.isEmpty());
    QVERIFY(disk.fill());

    QVERIFY(!FolderMetadataFile::write(projectAt(disk.path(), "After", when)));
    TossedIdea other = idea;
    other.branchName = QStringLiteral("idea/green");
    QVERIFY(!TossedIdeaStore::append(other, disk.path()));
    QVERIFY(!TossedIdeaStore::save({}, disk.path()));

    QCOMPARE(readFile(disk.filePath(".vimbokelve.json")), metadataBefore);
    QCOMPARE(readFile(TossedIdeaStore::filePath(disk.path())), recordBefore);
    QCOMPARE(readFile(disk.filePath(".gitignore")), ignoreBefore);
    QCOMPARE(TossedIdeaStore::load(disk.path()), QList<TossedIdea>{idea});
}

// A metadata file that could not be written is told, with the project's name as it is; a project whose folder is
// gone (shown as missing already) is not.
void StoreTest::unwrittenMetadataIsTold()
{
    FullDisk disk;
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    ProjectStore store;
    QSignalSpy told(&store, &ProjectStore::folderFileNotSaved);
    const Project project = store.addProject(QStringLiteral("Site"), disk.path());
    store.renameProject(project.id, QStringLiteral("Site <a href=x>"));
    QCOMPARE(told.count(), 0);

    QVERIFY(disk.fill());
    store.renameProject(project.id, QStringLiteral("Site <b>&"));
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.takeFirst().first().toString(),
             QString::fromUtf16(u"VimboKelve couldn’t update “.vimbokelve.json” in “Site <b>&”, so it still holds "
                                u"the project’s details from before. The disk may be full, or the folder may not let "
                                u"you make changes."));
    QVERIFY(readFile(disk.filePath(".vimbokelve.json")).contains("Site <a href=x>"));

    const Project gone = store.addProject(QStringLiteral("Gone"), disk.filePath("gone"));
    store.renameProject(gone.id, QStringLiteral("Still gone"));
    QCOMPARE(told.count(), 0);
    waitForBackgroundCommits();
}

// With a little room left, less than the project list needs, the settings file keeps its old content whole (the
// next start loads every project) and the failure is told once.
void StoreTest::fullDiskKeepsTheSettingsFile()
{
    FullDisk disk;
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QString ownConfig = QFileInfo(UserDefaults::open()->fileName()).path();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.filePath("config"));
    const auto restore = qScopeGuard([&] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QFileInfo(ownConfig).path());
    });
    const QString longName = QString(300, u'x');
    {
        ProjectStore store;
        for (int i = 0; i < 40; ++i)
            store.addProject(QStringLiteral("Project %1").arg(i), QStringLiteral("/data/%1/").arg(i) + longName);
    }
    const QString file = UserDefaults::open()->fileName();
    QVERIFY(file.startsWith(disk.path()));
    const QByteArray before = readFile(file);
    QVERIFY(before.size() > 24 * 1024);
    // About 12 kB stay free.
    QFile spare(disk.filePath("spare"));
    QVERIFY(spare.open(QIODevice::WriteOnly) && spare.write(QByteArray(12 * 1024, 's')) == 12 * 1024 && spare.flush());
    spare.close();
    QVERIFY(disk.fill());
    QVERIFY(spare.remove());

    QSignalSpy told(UserDefaults::writeWatch(), &UserDefaults::WriteWatch::notSaved);
    {
        ProjectStore store;
        QCOMPARE(store.projects().size(), 40);
        store.addProject(QStringLiteral("One more"), QStringLiteral("/data/more/") + longName);
        store.addProject(QStringLiteral("And another"), QStringLiteral("/data/another/") + longName);
    }
    QCOMPARE(readFile(file), before);
    QCOMPARE(told.count(), 2); // each failed save
    const QStringList leftovers = QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers.join(u','), QFileInfo(file).fileName());

    // What the next start reads (this process keeps the unsaved change in memory, to write once there is room).
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath("vimbokelve.ini");
    QVERIFY(QFile::copy(file, copy));
    const QByteArray projects = QSettings(copy, QSettings::IniFormat).value("vimbokelve.projects").toByteArray();
    QCOMPARE(QJsonDocument::fromJson(projects).array().size(), 40);
}

void StoreTest::persistenceFallsBackToBackup()
{
    {
        ProjectStore store;
        store.addProject("one", "/data/one");
        store.addProject("two", "/data/two");
        store.createGroup("G");
        store.addProject("three", "/data/three"); // the backup now holds one and two
    }
    auto defaults = UserDefaults::open();
    defaults->setValue("vimbokelve.projects", QByteArray("[{\"id\":"));
    defaults->sync();
    std::unique_ptr<ProjectStore> store;
    QByteArray printed = captureStdout([&] { store = std::make_unique<ProjectStore>(); });
    QVERIFY(printed.startsWith(QString::fromUtf16(u"ProjectStore: failed to decode projects, attempting backup — ").toUtf8()));
    QVERIFY(printed.endsWith("\nProjectStore: restored 2 projects from backup\n"));
    QCOMPARE(names(store->projects()), (QStringList{"one", "two"}));
    QVERIFY(!store->loadError());
    QCOMPARE(store->groups().size(), 1);

    // Both copies broken: an empty list and the sentence for the user; groups unaffected.
    defaults->setValue("vimbokelve.projects.bak", QByteArray("{}"));
    defaults->sync();
    printed = captureStdout([&] { store = std::make_unique<ProjectStore>(); });
    QVERIFY(printed.contains(QString::fromUtf16(u"\nProjectStore: backup decode also failed — ").toUtf8()));
    QVERIFY(store->projects().isEmpty());
    QCOMPARE(store->loadError(), QStringLiteral("Could not load your projects. Try restarting VimboKelve."));
    QCOMPARE(store->groups().size(), 1);

    // Only a backup and no main value: ignored.
    defaults->remove("vimbokelve.projects");
    defaults->setValue("vimbokelve.projects.bak", QByteArray("[]"));
    defaults->sync();
    printed = captureStdout([&] { store = std::make_unique<ProjectStore>(); });
    QCOMPARE(printed, QByteArray());
    QVERIFY(!store->loadError());
}

void StoreTest::percentEncodedPathsAreRepaired()
{
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QJsonArray list;
    for (const char* path : {"/data/My%20Site", "/data/50%25%zz", "/data/caf%C3%A9", "/data/plain"})
        list.append(projectAt(QString::fromLatin1(path), "p", created).toJson());
    const QByteArray stored = QJsonDocument(list).toJson(QJsonDocument::Compact);
    auto defaults = UserDefaults::open();
    defaults->setValue("vimbokelve.projects", stored);
    defaults->sync();

    ProjectStore store;
    QStringList paths;
    for (const Project& p : store.projects())
        paths << p.path;
    QCOMPARE(paths, (QStringList{"/data/My Site", "/data/50%25%zz", "/data/caf%C3%A9", "/data/plain"}));
    defaults->sync();
    QCOMPARE(defaults->value("vimbokelve.projects.bak").toByteArray(), stored);
    QVERIFY(defaults->value("vimbokelve.projects").toByteArray().contains("/data/My Site"));
}

void StoreTest::displayOrderAndMoving()
{
    ProjectStore store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Project> list;
    list << projectAt("/p/kelved", "kelved", now.addDays(-3));
    list.last().lastKelvedAt = now.addSecs(-60);
    list << projectAt("/p/old", "old", now.addDays(-1));
    list << projectAt("/p/new", "new", now.addSecs(-10));
    list << projectAt("/p/pinned", "pinned", now.addDays(-9));
    list.last().isPinned = true;
    list.last().groupId = QUuid::createUuid();
    store.setProjects(list);
    QCOMPARE(names(store.ungroupedProjects()), (QStringList{"new", "old", "kelved"}));
    QCOMPARE(names(store.pinnedProjects()), QStringList{"pinned"});
    QVERIFY(store.projectsInGroup(*list.last().groupId).isEmpty());

    const QUuid kelved = list[0].id, old = list[1].id, fresh = list[2].id, pinned = list[3].id;
    store.moveProject(fresh, old); // A B C D = pinned new old kelved: new onto old
    QList<qint64> orders;
    for (const Project& p : store.projects())
        orders << p.sortOrder;
    QCOMPARE(orders, (QList<qint64>{4, 2, 3, 1}));
    QCOMPARE(names(store.ungroupedProjects()), (QStringList{"old", "new", "kelved"}));

    // New projects (order 0) go first among their pin state, in the order they were added.
    store.addProject("later1", "/p/l1");
    store.addProject("later2", "/p/l2");
    QCOMPARE(names(store.ungroupedProjects()), (QStringList{"later1", "later2", "old", "new", "kelved"}));

    const QByteArray saved = UserDefaults::open()->value("vimbokelve.projects").toByteArray();
    store.moveProject(kelved, kelved);
    store.moveProject(QUuid::createUuid(), kelved);
    QCOMPARE(UserDefaults::open()->value("vimbokelve.projects").toByteArray(), saved);

    store.togglePin(pinned);
    QCOMPARE(store.projectsInGroup(*list.last().groupId).size(), 1);
}

void StoreTest::groupsAndChanges()
{
    ProjectStore store;
    QCOMPARE(store.createGroup("a").sortOrder, qint64(1));
    const ProjectGroup five = store.createGroup("b");
    QList<ProjectGroup> groups = store.groups();
    groups[1].sortOrder = 5;
    groups << ProjectGroup{QUuid::createUuid(), "c", 3, true};
    store.setGroups(groups);
    QCOMPARE(store.createGroup("d").sortOrder, qint64(6));
    store.deleteGroup(groups[2].id);
    QCOMPARE(store.createGroup("e").sortOrder, qint64(7));

    QTemporaryDir folder;
    const Project p = store.addProject("site", folder.path());
    store.setGroup(p.id, five.id);
    store.deleteGroup(five.id);
    QVERIFY(!store.project(p.id)->groupId);

    store.renameProject(p.id, " \t ");
    QCOMPARE(store.project(p.id)->name, QStringLiteral("site"));
    QVERIFY(!QFileInfo::exists(folder.filePath(".vimbokelve.json")));
    store.renameProject(p.id, QString::fromUtf16(u"\u00a0 New name\t"));
    QCOMPARE(store.project(p.id)->name, QStringLiteral("New name"));
    QCOMPARE(FolderMetadataFile::read(folder.path())->name, QStringLiteral("New name"));

    store.setLastBackupError(p.id, QStringLiteral("Refused"));
    QCOMPARE(FolderMetadataFile::read(folder.path())->lastBackupError, QStringLiteral("Refused"));
    // A backup that went through, whichever way, clears the error.
    store.markBackedUp(p.id, "https://github.com/al/site.git", QDateTime::currentDateTimeUtc());
    QCOMPARE(store.project(p.id)->lastBackupError, std::nullopt);
    QVERIFY(!FolderMetadataFile::read(folder.path())->lastBackupError);

    store.setActiveProjectId(p.id);
    store.removeProject(p.id);
    QCOMPARE(store.activeProjectId(), p.id);
    QVERIFY(QFileInfo::exists(folder.filePath(".vimbokelve.json")));
    QVERIFY(!store.project(p.id));
}

QTEST_MAIN(StoreTest)
#include "test_store.moc"
