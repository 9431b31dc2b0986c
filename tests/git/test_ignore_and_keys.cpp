// File-level safety work: the private-key scan, the ignore file and its guardrails, the index lock.
#include "git/FileSystemError.h"
#include "git/FolderFile.h"
#include "git/GitIgnoreFile.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitTidy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "support/AsyncOutcome.h"
#include "support/FullDisk.h"
#include "support/GitFixture.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray filler(qsizetype size, char c = 'x')
{
    return QByteArray(size, c);
}

const QByteArray kGuardrailBlock = "\n# Safety guardrails added by VimboKelve\n"
                                   "# Helps keep private files from being shared (not exhaustive)\n";

} // namespace

class IgnoreAndKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void privateKeyScan_data();
    void privateKeyScan();
    void privateKeyScanKeepsOrderAndSkipsMissing();
    void defaultIgnoreText();
    void guardrails_data();
    void guardrails();
    void guardrailsNeverReplaceAnUnreadableFile();
    void appendToGitignore_data();
    void appendToGitignore();
    void ignoreLinesRefuseLineBreaks_data();
    void ignoreLinesRefuseLineBreaks();
    void ignoreFileMustBeRegular_data();
    void ignoreFileMustBeRegular();
    void fullDiskKeepsIgnoreFile();
    void ignoredPathsFollowTheRules();
    void repositoryDetection();
    void staleIndexLock();
    void ignorePatterns_data();
    void ignorePatterns();
    void ignorableGroups();
    void ignoreLineForFile_data();
    void ignoreLineForFile();
};

void IgnoreAndKeysTest::privateKeyScan_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("flagged");

    const QByteArray ssh = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    const qsizetype window = GitService::kKeyScanWindow;
    QTest::newRow("openssh in the middle of the window")
        << "server.pem" << filler(window / 2) + ssh + filler(window) << true;
    QTest::newRow("marker after the window") << "server.pem" << filler(window + 1) + ssh << false;
    QTest::newRow("marker running past the window") << "server.pem" << filler(window - 10) + ssh << false;
    QTest::newRow("pkcs8") << "a.key" << QByteArray("-----BEGIN PRIVATE KEY-----\nMII") << true;
    QTest::newRow("rsa") << "a.p12" << QByteArray("-----BEGIN RSA PRIVATE KEY-----") << true;
    QTest::newRow("ec") << "a.pfx" << QByteArray("-----BEGIN EC PRIVATE KEY-----") << true;
    QTest::newRow("dsa") << "a.keystore" << QByteArray("-----BEGIN DSA PRIVATE KEY-----") << true;
    QTest::newRow("encrypted pkcs8") << "a.secret" << QByteArray("-----BEGIN ENCRYPTED PRIVATE KEY-----") << true;
    QTest::newRow("pgp") << "a.token" << QByteArray("-----BEGIN PGP PRIVATE KEY BLOCK-----") << true;
    QTest::newRow("aws key id") << "aws.token" << QByteArray("id=AKIAIOSFODNN7EXAMPLE") << true;
    QTest::newRow("public key") << "a.pem" << QByteArray("-----BEGIN PUBLIC KEY-----") << false;
    QTest::newRow("certificate") << "a.pem" << QByteArray("-----BEGIN CERTIFICATE-----") << false;
    QTest::newRow("lower-case marker") << "a.pem" << QByteArray("-----begin rsa private key-----") << false;
    // Whatever the name, the contents decide.
    QTest::newRow("deploy_key.txt") << "deploy_key.txt" << "Deploy key for the server:\n\n" + ssh << true;
    QTest::newRow("pgp block in .asc")
        << "secret-key.asc" << QByteArray("Version: 1\n\n-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBF") << true;
    QTest::newRow("service account json")
        << "service-account.json"
        << QByteArray("{\n  \"type\": \"service_account\",\n  \"project_id\": \"demo\",\n  \"private_key_id\": \"4f1e\",\n"
                      "  \"private_key\": \"-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADANBg\\n-----END PRIVATE KEY-----\\n\"\n}\n")
        << true;
    QTest::newRow("putty key") << "putty.ppk" << QByteArray("PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n")
                               << true;
    QTest::newRow("ssh2 key") << "work.txt" << QByteArray("---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n") << true;
    QTest::newRow("key in a markdown file") << "notes.md" << "```\n" + ssh + "b3BlbnNzaC1rZXktdjE=\n```\n" << true;
    QTest::newRow("aws key id in settings") << "config/settings.py"
                                            << QByteArray("AWS_ACCESS_KEY_ID = \"AKIAIOSFODNN7EXAMPLE\"\n") << true;
    QTest::newRow("binary in front of a key") << "store.bin"
                                              << QByteArray("\xff\xfe\x00-----BEGIN RSA PRIVATE KEY-----", 34) << true;
    // Look-alikes that hold no key.
    QTest::newRow("readme about private keys")
        << "README.md"
        << QByteArray("# Setup\n\nPut your private key in ~/.ssh (never commit a PRIVATE KEY). The file starts with "
                      "-----BEGIN and the word OPENSSH.\n")
        << false;
    QTest::newRow("json private_key without a key")
        << "config.json" << QByteArray("{\"private_key\": \"\", \"private_key_id\": \"4f1e\"}") << false;
    QTest::newRow("public key json")
        << "jwks.json" << QByteArray("{\"key\": \"-----BEGIN PUBLIC KEY-----\\nMFkwEw\"}") << false;
    QTest::newRow("word starting with AKIA") << "names.txt" << QByteArray("AKIAN and AKIAKIAKIA\n") << false;
    QTest::newRow("AKIA inside a longer id") << "bundle.js"
                                             << QByteArray("x=\"QAKIAIOSFODNN7EXAMPLE\";y=\"AKIAIOSFODNN7EXAMPLE1\"") << false;
    QTest::newRow("public half") << "id_ed25519.pub" << QByteArray("ssh-ed25519 AAAAC3Nza me@host") << false;
    QTest::newRow("no extension, no key") << "Makefile" << QByteArray("all:\n\tcc main.c\n") << false;
    // The size bound and where the file is.
    QTest::newRow("id_rsa") << "id_rsa" << QByteArray("-----BEGIN RSA PRIVATE KEY-----") << true;
    QTest::newRow("key in a hidden folder") << ".ssh/id_rsa" << ssh << true;
    QTest::newRow("hidden name") << ".deploy" << ssh << true;
    QTest::newRow("no extension, 50,000 bytes") << "deploy_key" << ssh + filler(50'000 - ssh.size()) << false;
    QTest::newRow("non-ascii name") << "résumé.pem" << QByteArray("-----BEGIN RSA PRIVATE KEY-----") << true;
    QTest::newRow("49,999 bytes is read")
        << "big.txt" << QByteArray("-----BEGIN RSA PRIVATE KEY-----") + filler(49'999 - 31) << true;
    QTest::newRow("50,000 bytes is not") << "big.pem"
                                         << QByteArray("-----BEGIN RSA PRIVATE KEY-----") + filler(50'000 - 31)
                                         << false;
}

void IgnoreAndKeysTest::privateKeyScan()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, flagged);
    QTemporaryDir dir;
    writeFile(dir.filePath(name), content);
    const QStringList result = GitService::filesContainingPrivateKeys({name}, dir.path());
    QCOMPARE(result, flagged ? QStringList{name} : QStringList{});
}

void IgnoreAndKeysTest::privateKeyScanKeepsOrderAndSkipsMissing()
{
    QTemporaryDir dir;
    const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----";
    writeFile(dir.filePath("z/b.pem"), key);
    writeFile(dir.filePath("a.key"), key);
    QDir().mkpath(dir.filePath("folder.pem"));
    const QStringList result = GitService::filesContainingPrivateKeys(
        {"z/b.pem", "deleted.pem", "folder.pem", "a.key"}, dir.path());
    QCOMPARE(result, (QStringList{"z/b.pem", "a.key"}));
}

void IgnoreAndKeysTest::defaultIgnoreText()
{
    const QByteArray bytes = GitService::defaultGitignore().toUtf8();
    QCOMPARE(bytes.size(), 785);
    QCOMPARE(bytes.count('\n') + 1, 77);
    QVERIFY(!bytes.endsWith('\n'));
    QVERIFY(bytes.endsWith(".netlify/"));
    QVERIFY(bytes.contains("# Private keys and credentials \xe2\x80\x94 common guardrails\n"));
    // Every guardrail is already in the template.
    QTemporaryDir dir;
    writeFile(dir.filePath(".gitignore"), bytes);
    QCOMPARE(GitService::missingGuardrails(dir.path()), QStringList{});
}

void IgnoreAndKeysTest::guardrails_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // empty: file left as it was

    QByteArray all;
    for (const QString& pattern : GitService::guardrailPatterns())
        all += pattern.toUtf8() + '\n';
    QByteArray allButPem;
    for (const QString& pattern : GitService::guardrailPatterns())
        allButPem += pattern == "*.pem" ? QByteArray() : "\t " + pattern.toUtf8() + "  \r\n";

    QTest::newRow("all present, spaced and reordered")
        << QByteArray("  ~$*\t\n") + all << QByteArray();
    QTest::newRow("no final line feed")
        << QByteArray("node_modules/") << QByteArray("node_modules/\n") + kGuardrailBlock + all;
    QTest::newRow("final line feed") << QByteArray("a\n") << QByteArray("a\n") + kGuardrailBlock + all;
    QTest::newRow("empty file") << QByteArray("") << kGuardrailBlock + all;
    QTest::newRow("capitals and comments don't count")
        << allButPem + "*.PEM\n*.pem # keys\n#*.pem\n"
        << allButPem + "*.PEM\n*.pem # keys\n#*.pem\n" + kGuardrailBlock + "*.pem\n";
    QTest::newRow("bytes that aren't UTF-8 are kept")
        << QByteArray("caf\xe9/\n") + allButPem << QByteArray("caf\xe9/\n") + allButPem + kGuardrailBlock + "*.pem\n";
}

void IgnoreAndKeysTest::guardrails()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeFile(dir.filePath(".gitignore"), before);
    QCOMPARE(GitService::addSafetyGuardrails(dir.path()), !after.isEmpty());
    QCOMPARE(readFile(dir.filePath(".gitignore")), after.isEmpty() ? before : after);
    // A second run finds nothing missing.
    QCOMPARE(GitService::addSafetyGuardrails(dir.path()), false);
}

void IgnoreAndKeysTest::guardrailsNeverReplaceAnUnreadableFile()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(".gitignore/inside"));
    QCOMPARE(GitService::missingGuardrails(dir.path()), GitService::guardrailPatterns());
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::addSafetyGuardrails(dir.path()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::appendToGitignore("*.log", dir.path()));
    QVERIFY(QFileInfo(dir.filePath(".gitignore/inside")).isDir());

    // A missing file starts from the block alone.
    QTemporaryDir fresh;
    QVERIFY(GitService::addSafetyGuardrails(fresh.path()));
    QVERIFY(readFile(fresh.filePath(".gitignore")).startsWith(kGuardrailBlock));
}

void IgnoreAndKeysTest::appendToGitignore_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file") << QByteArray("<missing>") << QStringList{"*.log"} << QByteArray("*.log\n");
    QTest::newRow("no final line feed") << QByteArray("a") << QStringList{"*.log"} << QByteArray("a\n*.log\n");
    QTest::newRow("twice") << QByteArray("a\n") << QStringList{"*.log", "*.log"}
                           << QByteArray("a\n*.log\n*.log\n");
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\n") << QStringList{"b/"} << QByteArray("\xff\xfe\nb/\n");
}

void IgnoreAndKeysTest::appendToGitignore()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, appended);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    if (before != "<missing>")
        writeFile(dir.filePath(".gitignore"), before);
    for (const QString& line : appended)
        GitService::appendToGitignore(line, dir.path());
    QCOMPARE(readFile(dir.filePath(".gitignore")), after);
}

void IgnoreAndKeysTest::ignoreLinesRefuseLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("line feed") << QStringLiteral("x\n!.env");
    QTest::newRow("carriage return") << QStringLiteral("x\r!.env");
    QTest::newRow("both") << QStringLiteral("x\r\n!.env");
}

// "x<break>!.env" would add the line "!.env", and the next snapshot would save the secrets file.
void IgnoreAndKeysTest::ignoreLinesRefuseLineBreaks()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QByteArray before = ".env\n";
    writeFile(dir.filePath(".gitignore"), before);

    try {
        GitService::appendToGitignore(text, dir.path());
        QFAIL("appendToGitignore took the text");
    } catch (const GitError& error) {
        QCOMPARE(error.kind(), GitError::Kind::InvalidInput);
    }
    const auto added = runTask(GitService::addIgnoreEntryIfMissing(text, dir.path()));
    QVERIFY(added.errorAs<GitError>());
    QCOMPARE(added.errorAs<GitError>()->kind(), GitError::Kind::InvalidInput);
    QCOMPARE(readFile(dir.filePath(".gitignore")), before);
}

void IgnoreAndKeysTest::ignoreFileMustBeRegular_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"link out", "link inside", "dangling link", "link to a device", "pipe", "too large"})
        QTest::newRow(kind) << kind;
}

// A received folder's ".gitignore" may be anything: only a regular file is read or extended.
void IgnoreAndKeysTest::ignoreFileMustBeRegular()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString ignore = dir.filePath(".gitignore");
    const QString outside = elsewhere.filePath("profile");
    const QByteArray outsideBytes = "not yours\n";
    writeFile(outside, outsideBytes);
    writeFile(dir.filePath("inside.txt"), outsideBytes);
    if (kind == "link out")
        QVERIFY(QFile::link(outside, ignore));
    else if (kind == "link inside")
        QVERIFY(QFile::link("inside.txt", ignore));
    else if (kind == "dangling link")
        QVERIFY(QFile::link(elsewhere.filePath("nothing"), ignore));
    else if (kind == "link to a device")
        QVERIFY(QFile::link("/dev/zero", ignore));
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(ignore).constData(), 0600), 0);
    else
        writeFile(ignore, filler(GitService::FolderFile::readLimit + 1, '#'));
    const QFileInfo before(ignore);

    QCOMPARE(GitService::IgnoreFile::read(dir.path()).state, GitService::IgnoreFile::State::Unreadable);
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::appendToGitignore("*.log", dir.path()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::addSafetyGuardrails(dir.path()));
    if (kind != "too large") // a regular file may be replaced as a whole
        QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::FolderFile::write(ignore, "*.log\n"));

    const QFileInfo after(ignore);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(readFile(outside), outsideBytes);
    QCOMPARE(readFile(dir.filePath("inside.txt")), outsideBytes);
}

// A write that runs out of space fails loudly and leaves the ignore file as it was.
void IgnoreAndKeysTest::fullDiskKeepsIgnoreFile()
{
    FullDisk disk;
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    const QByteArray before = ".env\nsecrets/\n";
    writeFile(disk.filePath(".gitignore"), before);
    QVERIFY(disk.fill());

    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::appendToGitignore("*.log", disk.path()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::addSafetyGuardrails(disk.path()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::FolderFile::write(disk.filePath(".gitignore"), "*.log\n"));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::FolderFile::write(disk.filePath("new.txt"), "*.log\n"));
    // A new file that can't be written whole is not left behind; one that is there is never replaced.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::FolderFile::create(disk.filePath("README.md"),
                                                                            QByteArray(256 * 1024, 'x')));
    QVERIFY(!QFileInfo::exists(disk.filePath("README.md")));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, GitService::FolderFile::create(disk.filePath(".gitignore"), "x"));
    QCOMPARE(readFile(disk.filePath(".gitignore")), before);
    QVERIFY(!QFileInfo::exists(disk.filePath("new.txt")));
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}

void IgnoreAndKeysTest::repositoryDetection()
{
    QTemporaryDir dir;
    QVERIFY(!GitService::isRepository(dir.path()));
    QDir().mkpath(dir.filePath("plain/.git"));
    QVERIFY(GitService::isRepository(dir.filePath("plain")));
    writeFile(dir.filePath("linked/.git"), "gitdir: ../plain/.git/worktrees/linked\n");
    QVERIFY(GitService::isRepository(dir.filePath("linked")));
    QDir().mkpath(dir.filePath("plain/.git/worktrees/linked"));
    QCOMPARE(QDir(GitService::gitDirectory(dir.filePath("linked"))).canonicalPath(),
             QDir(dir.filePath("plain/.git/worktrees/linked")).canonicalPath());
}

void IgnoreAndKeysTest::staleIndexLock()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(".git/index.lock");
    GitService::removeStaleIndexLock(dir.path()); // no repository, no lock: nothing happens
    writeFile(lock, "");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    GitService::removeStaleIndexLock(dir.path(), now.addMSecs(4900));
    QVERIFY(QFile::exists(lock));
    GitService::removeStaleIndexLock(dir.path());
    QVERIFY(QFile::exists(lock));
    GitService::removeStaleIndexLock(dir.path(), now.addMSecs(5100));
    QVERIFY(!QFile::exists(lock));

    // An old lock of a git still at work in the folder (here one waiting for its input) stays.
    QVERIFY(QDir().mkpath(dir.filePath("sub")));
    writeFile(lock, "");
    QProcess waiting;
    waiting.setWorkingDirectory(dir.filePath("sub"));
    waiting.start(QStringLiteral("git"), {QStringLiteral("hash-object"), QStringLiteral("--stdin")});
    QVERIFY(waiting.waitForStarted());
    GitService::removeStaleIndexLock(dir.path(), now.addSecs(60));
    QVERIFY(QFile::exists(lock));
    waiting.closeWriteChannel();
    QVERIFY(waiting.waitForFinished());
    GitService::removeStaleIndexLock(dir.path(), now.addSecs(60));
    QVERIFY(!QFile::exists(lock));

    // A linked worktree's lock lives in the folder its ".git" file names.
    writeFile(dir.filePath("main/.git/worktrees/wt/index.lock"), "");
    writeFile(dir.filePath("wt/.git"), "gitdir: ../main/.git/worktrees/wt\n");
    GitService::removeStaleIndexLock(dir.filePath("wt"), now.addSecs(60));
    QVERIFY(!QFile::exists(dir.filePath("main/.git/worktrees/wt/index.lock")));
}

void IgnoreAndKeysTest::ignorePatterns_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("label");

    const QString other = "Other auto-generated files";
    QTest::newRow("nested node_modules") << "app/node_modules/left-pad/index.js" << "node_modules/"
                                         << "Downloaded code libraries";
    QTest::newRow("top node_modules") << "node_modules/x.js" << "node_modules/" << "Downloaded code libraries";
    QTest::newRow("node_modules without slash") << "node_modules" << "node_modules" << other;
    QTest::newRow("build in a file name") << "src/build.gradle" << "src/build.gradle" << other;
    QTest::newRow("Build in capitals") << "Build/app.o" << "Build/app.o" << other;
    QTest::newRow("log in capitals") << "Logs/Server.LOG" << "*.log" << "Log files";
    QTest::newRow("xcuserdata before xcuserstate")
        << "MyApp.xcodeproj/xcuserdata/me.xcuserdatad/UserInterfaceState.xcuserstate" << "xcuserdata/"
        << "Xcode build & settings files";
    QTest::newRow("xcuserstate") << "A/B.XCUserState" << "*.xcuserstate" << "Xcode build & settings files";
    QTest::newRow("DerivedData") << "x/DerivedData/y" << "DerivedData/" << "Xcode build & settings files";
    QTest::newRow("DS_Store deep") << "photos/.DS_Store" << ".DS_Store" << "System files";
    QTest::newRow("DS_Store at the top") << ".DS_Store" << ".DS_Store" << "System files";
    QTest::newRow("untracked build folder") << "build/" << "build/" << "Build files";
    QTest::newRow("dist") << "web/dist/app.js" << "dist/" << "Build files";
    QTest::newRow(".next") << ".next/cache/x" << ".next/" << "Build files";
    QTest::newRow("tsbuildinfo") << "tsconfig.tsbuildinfo" << "*.tsbuildinfo" << "Build files";
    QTest::newRow("pycache") << "pkg/__pycache__/m.pyc" << "__pycache__/" << "Python cache files";
    QTest::newRow("tmp") << "upload.TMP" << "*.tmp" << "Temporary files";
    QTest::newRow("ordinary file") << "notes.txt" << "notes.txt" << other;
}

void IgnoreAndKeysTest::ignorePatterns()
{
    QFETCH(QString, path);
    QFETCH(QString, pattern);
    QFETCH(QString, label);
    QCOMPARE(GitService::ignorePattern(path), pattern);
    QCOMPARE(GitService::groupLabel(pattern), label);
}

void IgnoreAndKeysTest::ignorableGroups()
{
    auto change = [](QString name, FileChangeType type = FileChangeType::Modified) {
        FileChange c;
        c.name = std::move(name);
        c.changeType = type;
        return c;
    };
    QCOMPARE(GitService::ignorableGroups({}), QList<GitService::IgnorableGroup>{});
    QCOMPARE(GitService::ignorableGroups({change(".DS_Store"), change("build/", FileChangeType::Untracked),
                                          change("notes.txt")}),
             QList<GitService::IgnorableGroup>{});

    const auto logs = GitService::ignorableGroups(
        {change("a.log"), change("b.log", FileChangeType::Untracked), change("debug/c.log", FileChangeType::Added)});
    QCOMPARE(logs, (QList<GitService::IgnorableGroup>{{"Log files", {"*.log"}, 3, 2}}));

    const auto groups = GitService::ignorableGroups({change(".next/cache/x"), change("node_modules/a.js"),
                                                     change("readme.md"),
                                                     change("node_modules/b.js", FileChangeType::Untracked),
                                                     change("web/dist/x.js")});
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0], (GitService::IgnorableGroup{"Build files", groups[0].patterns, 2, 2}));
    QCOMPARE(QSet<QString>(groups[0].patterns.begin(), groups[0].patterns.end()), (QSet<QString>{".next/", "dist/"}));
    QCOMPARE(groups[1], (GitService::IgnorableGroup{"Downloaded code libraries", {"node_modules/"}, 2, 1}));
}

void IgnoreAndKeysTest::ignoreLineForFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line"); // empty: refused

    QTest::newRow("plain") << "notes.txt" << "/notes.txt";
    QTest::newRow("in a folder") << "docs/a b.txt" << "/docs/a b.txt";
    QTest::newRow("pattern characters") << "a*b?[c]\\d" << "/a\\*b\\?\\[c]\\\\d";
    QTest::newRow("leading hash and bang") << "#x!" << "/#x!";
    QTest::newRow("bang") << "!important" << "/!important";
    QTest::newRow("trailing spaces") << "draft  " << "/draft[ ][ ]";
    QTest::newRow("line feed") << "a\nb" << "";
    QTest::newRow("carriage return") << "a\rb" << "";
}

void IgnoreAndKeysTest::ignoreLineForFile()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    QCOMPARE(GitService::ignoreLineForFile(name).value_or(QString()), line);
}

// The paths the ignore rules leave out, taken literally; a file git keeps is never one of them.
void IgnoreAndKeysTest::ignoredPathsFollowTheRules()
{
    GitFixture repo;
    repo.write(QStringLiteral(".gitignore"), "*.log\nbuild/\n!keep.log\n");
    repo.write(QStringLiteral("tracked.log"), "t\n");
    repo.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("tracked.log")});
    repo.commit(QStringLiteral("Start"));
    const QStringList asked{QStringLiteral("index.html"),   QStringLiteral("debug.log"),
                            QStringLiteral("keep.log"),     QStringLiteral("tracked.log"),
                            QStringLiteral("build/out.js"), QStringLiteral("sub/dir/a b.log"),
                            QStringLiteral(":(glob)*.log"), QString::fromUtf16(u"caf\u00e9.txt")};
    const auto ignored = runTask(GitService::ignoredPaths(asked, repo.path()));
    QVERIFY(ignored.ok());
    QCOMPARE(*ignored.value, (QStringList{QStringLiteral("debug.log"), QStringLiteral("build/out.js"),
                                          QStringLiteral("sub/dir/a b.log"), QStringLiteral(":(glob)*.log")}));
    QCOMPARE(*runTask(GitService::ignoredPaths({QStringLiteral("index.html")}, repo.path())).value, QStringList{});
    QTemporaryDir notARepository;
    QVERIFY(runTask(GitService::ignoredPaths({QStringLiteral("a.log")}, notARepository.path())).errorAs<GitError>());
}

QTEST_GUILESS_MAIN(IgnoreAndKeysTest)
#include "test_ignore_and_keys.moc"
