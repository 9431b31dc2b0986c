// The skill file installer on a temporary home folder.
#include "support/WidgetTestMain.h"
#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "screens/settings/SkillFiles.h"
#include "screens/settings/SkillPane.h"
#include "PaneHost.h"
#include "support/TestEnv.h"
#include "design/ErrorLine.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <unistd.h>

namespace {
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withVersion(const char* version, const char* rest = "\n# My notes\n")
{
    return QByteArray("<!-- vimbokelve-skill-version: ") + version + " -->" + rest;
}
}

class SkillTest : public QObject {
    Q_OBJECT
    std::optional<QTemporaryDir> m_home;
    QString home() const { return m_home->path(); }

    PaneHost m_host;
    // The pane as the settings screen shows it.
    SkillPane* shownPane()
    {
        auto* pane = m_host.show<SkillPane>(700, 500, home());
        pane->checkInstallation();
        return pane;
    }
    static QString status(SkillPane* pane)
    {
        if (!pane->findChild<QWidget*>("reinstallSkillButton")->isVisibleTo(pane) &&
            !pane->findChild<QWidget*>("updateSkillButton")->isVisibleTo(pane))
            return pane->findChild<QAbstractButton*>("installSkillButton")->text();
        const QString text = pane->findChild<QLabel*>("skillStatusText")->text();
        return pane->findChild<QWidget*>("updateSkillButton")->isVisibleTo(pane) ? text + " / Update"
                                                                                  : text + " / Reinstall";
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true);
    }
    void init() { m_home.emplace(); }
    void cleanup() { m_host.reset(); }

    void versionReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("version");
        const auto none = std::optional<QString>();
        const auto v = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
        QTest::newRow("plain line") << "vimbokelve-skill-version: 1.2.0\nrest" << v("1.2.0");
        QTest::newRow("suffix cut at hyphen") << "vimbokelve-skill-version: 1.2.0-beta" << v("1.2.0");
        QTest::newRow("inside a comment") << "<!-- vimbokelve-skill-version: 1.2.0 -->" << v("1.2.0");
        QTest::newRow("tight comment") << "<!--vimbokelve-skill-version: 1.2.0-->" << v("1.2.0");
        QTest::newRow("crlf ends it") << "vimbokelve-skill-version: 1.2.0\r\nnext" << v("1.2.0");
        QTest::newRow("tab ends it") << "vimbokelve-skill-version: 1.2.0\t-->" << v("1.2.0");
        QTest::newRow("end of text") << "x vimbokelve-skill-version: 2" << v("2");
        QTest::newRow("first marker wins") << "vimbokelve-skill-version: 1.0\nvimbokelve-skill-version: 2.0" << v("1.0");
        QTest::newRow("line feed at once") << "vimbokelve-skill-version: \n1.2.0" << none;
        QTest::newRow("blank at once") << "vimbokelve-skill-version:  1.2.0" << none;
        QTest::newRow("hyphen at once") << "vimbokelve-skill-version: -1.2.0" << none;
        QTest::newRow("angle at once") << "vimbokelve-skill-version: <1.2.0" << none;
        QTest::newRow("no marker") << "version: 1.2.0" << none;
        QTest::newRow("other case") << "VimboKelve-Skill-Version: 1.2.0" << none;
    }
    void versionReader()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, version);
        QCOMPARE(SkillFiles::versionIn(text), version);
    }

    // This build's text: front matter, then the compiled-in text with its version; the link comments line up.
    void bundledText()
    {
        const QString text = SkillFiles::installText();
        QVERIFY(text.startsWith(SkillFiles::frontMatter()));
        QCOMPARE(SkillFiles::frontMatter().count('\n'), 7);
        QCOMPARE(SkillFiles::bundledVersion(), std::optional<QString>("1.1.0"));
        QVERIFY(!SkillFiles::versionIn(SkillFiles::builtInDocument()));
        QVERIFY(!SkillFiles::builtInDocument().endsWith('\n'));
        for (const QString& doc : {text, SkillFiles::builtInDocument()}) {
            int links = 0;
            for (const QString& line : doc.split('\n')) {
                if (!line.startsWith("xdg-open "))
                    continue;
                ++links;
                QCOMPARE(line.indexOf('#'), 46);
            }
            QCOMPARE(links, 3);
            QVERIFY(doc.contains("a desktop app"));
        }
    }

    // What the group shows for the files it finds, and what an install leaves behind.
    void installs_data()
    {
        QTest::addColumn<QByteArray>("skill");  // empty: no skill file
        QTest::addColumn<QByteArray>("legacy"); // empty: no legacy file
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("backup");
        QTest::newRow("nothing installed") << QByteArray() << QByteArray() << "Install Skill" << false;
        QTest::newRow("legacy file only") << QByteArray() << withVersion("1.1.0") << "Update available / Update"
                                          << false;
        QTest::newRow("older copy") << withVersion("1.0.0") << QByteArray() << "Update available / Update" << true;
        QTest::newRow("older copy, crlf") << withVersion("1.0.0", "\r\n# notes\r\n") << QByteArray()
                                          << "Update available / Update" << true;
        QTest::newRow("newer copy") << withVersion("1.3.0") << QByteArray() << "Skill installed / Reinstall" << true;
        QTest::newRow("same version, edited") << withVersion("1.1.0") << QByteArray()
                                              << "Skill installed / Reinstall" << true;
        QTest::newRow("no marker") << QByteArray("# written by hand\n") << QByteArray()
                                   << "Skill installed / Reinstall" << true;
        QTest::newRow("both: the skill file decides") << withVersion("1.3.0") << withVersion("1.0.0")
                                                      << "Skill installed / Reinstall" << true;
        QTest::newRow("not dotted numbers") << withVersion("next") << QByteArray() << "Skill installed / Reinstall"
                                            << true;
    }
    void installs()
    {
        QFETCH(QByteArray, skill);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, before);
        QFETCH(bool, backup);
        if (!skill.isEmpty())
            write(SkillFiles::skillFile(home()), skill);
        if (!legacy.isEmpty())
            write(SkillFiles::legacyFile(home()), legacy);
        SkillPane* pane = shownPane();
        QCOMPARE(status(pane), before);
        QCOMPARE(pane->findChild<QWidget*>("skillUpdateNotice")->isVisibleTo(pane), before.contains("Update"));

        const char* button = before == "Install Skill"      ? "installSkillButton"
                             : before.endsWith("Update")     ? "updateSkillButton"
                                                             : "reinstallSkillButton";
        QTest::mouseClick(pane->findChild<QAbstractButton*>(button), Qt::LeftButton);
        QTRY_VERIFY(!pane->isInstalling());
        QCOMPARE(status(pane), QStringLiteral("Skill installed / Reinstall"));
        QCOMPARE(QString::fromUtf8(read(SkillFiles::skillFile(home()))), SkillFiles::installText());
        QVERIFY(!QFile::exists(SkillFiles::legacyFile(home())));
        QCOMPARE(QFile::exists(SkillFiles::backupFile(home())), backup);
        if (backup)
            QCOMPARE(read(SkillFiles::backupFile(home())), skill);
        QVERIFY(!pane->findChild<QWidget*>("skillError")->isVisibleTo(pane));
        auto* note = pane->findChild<QLabel*>("skillBackupNote");
        QCOMPARE(note->isVisibleTo(pane), backup);
        if (backup)
            QCOMPARE(note->text(),
                     QString::fromUtf16(u"Your earlier skill file was kept as “~/.claude/skills/vimbokelve/SKILL.md.bak”."));

        // Installing again writes the same text and keeps no second copy of it.
        QFile::remove(SkillFiles::backupFile(home()));
        QVERIFY(SkillFiles::install(home()).ok);
        QVERIFY(!QFile::exists(SkillFiles::backupFile(home())));
        QCOMPARE(SkillFiles::check(home()), (SkillFiles::State{true, false}));
    }

    // The install button shows its busy face until the install has ended.
    void installButtonBusy()
    {
        SkillPane* pane = shownPane();
        auto* install = pane->findChild<StyledButton*>("installSkillButton");
        QTest::mouseClick(install, Qt::LeftButton);
        QVERIFY(pane->isInstalling());
        QCOMPARE(install->text(), QStringLiteral("Installing..."));
        QVERIFY(!install->isEnabled());
        QVERIFY(isButtonBusy(install));
        QTRY_VERIFY(!pane->isInstalling());
        QVERIFY(QFile::exists(SkillFiles::skillFile(home())));
    }

    // A failure keeps every file as it was and says so in the group.
    void failureKeepsFiles_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("skills folder is a file") << "skills";
        QTest::newRow("skill file's place is a folder") << "skill";
    }
    void failureKeepsFiles()
    {
        QFETCH(QString, blocker);
        const QByteArray old = withVersion("1.0.0");
        write(SkillFiles::legacyFile(home()), old);
        if (blocker == "skills") {
            write(home() + "/.claude/skills", "not a folder");
        } else {
            QVERIFY(QDir().mkpath(SkillFiles::skillFile(home()) + "/inside"));
        }
        SkillPane* pane = shownPane();
        const QString before = status(pane);
        QTest::mouseClick(pane->findChild<QAbstractButton*>("updateSkillButton"), Qt::LeftButton);
        QTRY_VERIFY(!pane->isInstalling());
        QCOMPARE(status(pane), before);
        auto* error = pane->findChild<ErrorLine*>("skillError"); // the kit's error line
        QVERIFY(error->isVisibleTo(pane));
        QVERIFY(error->text().startsWith(QStringLiteral("The skill couldn’t be installed")));
        QCOMPARE(read(SkillFiles::legacyFile(home())), old);
        if (blocker == "skill")
            QVERIFY(QFileInfo(SkillFiles::skillFile(home()) + "/inside").isDir());
    }

    // A folder on the way that is a link, no folder, or another user's is neither read nor written through: the
    // pane doesn't call the person's own file there the skill, and an install says why it won't.
    void foldersOnTheWayMustBeTheirs_data()
    {
        QTest::addColumn<QString>("folder"); // under the home folder
        QTest::addColumn<QString>("kind");   // "link to Documents", "file", "other user's"
        QTest::addColumn<QString>("error");
        const auto because = [](const char* rest) {
            return QString::fromUtf16(u"The skill couldn’t be installed because ") + QString::fromUtf8(rest)
                + QStringLiteral(". Nothing was changed.");
        };
        QTest::newRow("skill folder linked") << ".claude/skills/vimbokelve" << "link to Documents"
                                             << because("~/.claude/skills/vimbokelve is a link to another place");
        QTest::newRow("skills linked") << ".claude/skills" << "link to Documents"
                                       << because("~/.claude/skills is a link to another place");
        QTest::newRow(".claude linked") << ".claude" << "link to Documents"
                                        << because("~/.claude is a link to another place");
        QTest::newRow("skill folder is a file") << ".claude/skills/vimbokelve" << "file"
                                                << because("~/.claude/skills/vimbokelve isn’t a folder");
        QTest::newRow("skills of another user") << ".claude/skills" << "other user's"
                                                << because("~/.claude/skills belongs to another user");
    }
    void foldersOnTheWayMustBeTheirs()
    {
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString documents = home() + "/Documents";
        const QString place = home() + u'/' + folder;
        // The person's own files where the link leads: what the skill's names would be there.
        const QString below = SkillFiles::skillFolder(home()).mid(place.size());
        const QByteArray mine = withVersion("1.0.0", "\n# my own notes\n");
        write(documents + below + "/SKILL.md", mine);
        write(documents + "/vimbokelve-skill.md", mine);
        QVERIFY(QDir().mkpath(QFileInfo(place).absolutePath()));
        if (kind == "link to Documents") {
            QVERIFY(QFile::link(documents, place));
        } else if (kind == "file") {
            write(place, "a file\n");
        } else {
            if (::geteuid() != 0)
                QSKIP("making a folder of another user needs root");
            QVERIFY(QDir().mkpath(place));
            QVERIFY(::chown(QFile::encodeName(place).constData(), 65534, 65534) == 0);
        }
        const auto entries = [&] { return QDir(documents + below).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
        const QStringList before = entries();

        QCOMPARE(SkillFiles::check(home()), SkillFiles::State{});
        SkillPane* pane = shownPane();
        QCOMPARE(status(pane), QStringLiteral("Install Skill"));
        QTest::mouseClick(pane->findChild<QAbstractButton*>("installSkillButton"), Qt::LeftButton);
        QTRY_VERIFY(!pane->isInstalling());
        QCOMPARE(status(pane), QStringLiteral("Install Skill"));
        auto* shown = pane->findChild<ErrorLine*>("skillError");
        QVERIFY(shown->isVisibleTo(pane));
        QCOMPARE(shown->text(), error);

        QCOMPARE(entries(), before);
        QCOMPARE(read(documents + below + "/SKILL.md"), mine);
        QCOMPARE(read(documents + "/vimbokelve-skill.md"), mine);
        if (kind == "link to Documents")
            QVERIFY(QFileInfo(place).isSymLink());
    }

    // Whatever stands at the skill file's place or at a backup's name (a link to a file of the person's, a link
    // to an endless device, an earlier backup, a folder) is neither written through nor replaced: the old entry
    // is kept under the first free backup name, which the pane tells.
    void installKeepsWhatIsThere_data()
    {
        QTest::addColumn<QString>("skill");  // "file", "link to a file", "link to a device"
        QTest::addColumn<QString>("taken");  // what already holds SKILL.md.bak: "", "backup", "link", "folder"
        QTest::addColumn<QString>("backup"); // the name the old entry is kept under
        QTest::newRow("link at the skill file") << "link to a file" << "" << "SKILL.md.bak";
        QTest::newRow("link to an endless device") << "link to a device" << "" << "SKILL.md.bak";
        QTest::newRow("earlier backup") << "file" << "backup" << "SKILL.md.bak2";
        QTest::newRow("link at the backup name") << "file" << "link" << "SKILL.md.bak2";
        QTest::newRow("folder at the backup name") << "file" << "folder" << "SKILL.md.bak2";
    }
    void installKeepsWhatIsThere()
    {
        QFETCH(QString, skill);
        QFETCH(QString, taken);
        QFETCH(QString, backup);
        const QByteArray old = withVersion("1.0.0");
        const QByteArray mine = "the person's own file\n";
        const QString own = home() + "/own.txt";
        write(own, mine);
        const QString target = SkillFiles::skillFile(home());
        const QString first = SkillFiles::backupFile(home());
        QVERIFY(QDir().mkpath(SkillFiles::skillFolder(home())));
        if (skill == "file")
            write(target, old);
        else
            QVERIFY(QFile::link(skill == "link to a file" ? own : QStringLiteral("/dev/zero"), target));
        if (taken == "backup")
            write(first, "first backup\n");
        else if (taken == "link")
            QVERIFY(QFile::link(own, first));
        else if (taken == "folder")
            QVERIFY(QDir().mkpath(first));

        SkillPane* pane = shownPane();
        QVERIFY(status(pane).startsWith(QStringLiteral("Skill installed")) || status(pane).startsWith("Update"));
        const char* button = status(pane).endsWith("Update") ? "updateSkillButton" : "reinstallSkillButton";
        QTest::mouseClick(pane->findChild<QAbstractButton*>(button), Qt::LeftButton);
        QTRY_VERIFY(!pane->isInstalling());
        QVERIFY(!pane->findChild<QWidget*>("skillError")->isVisibleTo(pane));

        QCOMPARE(read(own), mine);
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(QString::fromUtf8(read(target)), SkillFiles::installText());
        const QString kept = SkillFiles::skillFolder(home()) + u'/' + backup;
        if (skill == "file")
            QCOMPARE(read(kept), old);
        else
            QCOMPARE(QFileInfo(kept).symLinkTarget(), skill == "link to a file" ? own : QStringLiteral("/dev/zero"));
        if (taken == "backup")
            QCOMPARE(read(first), QByteArray("first backup\n"));
        QCOMPARE(pane->findChild<QLabel*>("skillBackupNote")->text(),
                 QString::fromUtf16(u"Your earlier skill file was kept as “~/.claude/skills/vimbokelve/%1”.").arg(backup));
    }
};

VK_WIDGET_TEST_MAIN(SkillTest)
#include "test_skill.moc"
