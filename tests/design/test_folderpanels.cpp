/*
 * Checks the two commands that ask the user for project folders, with a scripted object in place
 * of the real panels. The test installs it through FolderPanels::setInstance, calls a command, and
 * compares the folders returned and the panel titles recorded. The instance is shared by the whole
 * process, so it is reset after each row.
 */
#include "support/WidgetTestMain.h"
#include "design/FolderPanels.h"

#include <QtTest>

namespace {
// Answers the folder panels from a script.
class ScriptedPanels : public FolderPanels {
public:
    // No value stands for a cancelled panel. A list that is set must not be empty, as chooseFolder
    // takes its first entry.
    std::optional<QStringList> answer;
    QStringList titles;

    std::optional<QString> chooseFolder(const QString& title, const QString&) override
    {
        titles << title;
        return answer ? std::optional<QString>(answer->constFirst()) : std::nullopt;
    }
    std::optional<QStringList> chooseFolders(const QString& title, const QString&) override
    {
        titles << title;
        return answer;
    }
};
}

class FolderPanelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { FolderPanels::setInstance(nullptr); }

    void projectPanels_data()
    {
        QTest::addColumn<bool>("several");
        QTest::addColumn<QString>("title");
        QTest::newRow("new project") << false << "Choose a folder for your new project";
        QTest::newRow("existing projects") << true << "Open existing projects";
    }

    // Each command shows its own panel and hands on the answer, or nothing when the user cancels.
    void projectPanels()
    {
        QFETCH(bool, several);
        QFETCH(QString, title);
        auto panels = std::make_shared<ScriptedPanels>();
        FolderPanels::setInstance(panels);
        // Brings both commands to one result type, so the checks below serve both rows; a single
        // folder becomes a list of one.
        const auto ask = [&]() -> std::optional<QStringList> {
            if (several)
                return chooseExistingProjectFolders();
            const auto one = chooseNewProjectFolder();
            return one ? std::optional<QStringList>(QStringList{*one}) : std::nullopt;
        };

        panels->answer = QStringList{"/home/al/Site", "/home/al/Blog"};
        const auto chosen = ask();
        QVERIFY(chosen);
        QCOMPARE(*chosen, several ? *panels->answer : QStringList{"/home/al/Site"});
        panels->answer.reset();
        QVERIFY(!ask());
        // One title for each call: the cancelled one opened its panel too.
        QCOMPARE(panels->titles, (QStringList{title, title}));
    }
};

VK_WIDGET_TEST_MAIN(FolderPanelsTest)
#include "test_folderpanels.moc"
