#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "design/Motion.h"
#include "git/GitSnapshot.h"
#include "git/GitSuggestions.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/FolderMetadataFile.h"
#include "projects/ProjectStore.h"
#include "sheets/snapshot/KelveItCompletion.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "SheetTestSupport.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/HintState.h"
#include "design/MotionValue.h"
#include "design/CountdownBar.h"

#include <QAbstractButton>
#include <QAnimationDriver>
#include <QLabel>
#include <QScrollArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>

namespace {

const QString shortNoteWords =
    QString::fromUtf16(u"A bit short — try describing what you changed so future-you can find it.");
const QString vagueNoteWords = QStringLiteral(
    "This might not help you remember what changed later. What specifically did you work on?");

const QByteArray privateKey =
    "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n";

QByteArray anthropicReply(const QString& text)
{
    QJsonObject part{{"type", "text"}, {"text", text}};
    return QJsonDocument(QJsonObject{{"content", QJsonArray{part}}}).toJson(QJsonDocument::Compact);
}

// A repository watched by the application's own watcher, the AI fake and the shared objects.
struct Bench {
    GitFixture repo;
    AppObjects objects;
    AppContext& context = objects.context();
    HintState hints;
    Project project;

    explicit Bench(FakeHttpServer& ai)
    {
        Endpoints::set(QStringLiteral("anthropicApiBase"), ai.baseUrl());
        context.hints = &hints;
        QVERIFY(QCoro::waitFor(context.settings->whenLoaded(std::chrono::seconds(20))));
        AppSettings* s = context.settings;
        s->setAiProvider(AIProvider::claude);
        s->setApiKey(QString());
        s->setCommitDescriptionMode(CommitDescriptionMode::manual);
        s->setTotalKelveCount(0);
        s->setConsecutiveGoodMessages(0);
        s->setHasSeenKelveTooltip(false);
        s->setNamingStyle(NamingStyle::vimbo);
        // The ignore file of a project set up before the application kept a folder of its own: it holds the
        // three entries the store completes, so the store saves no snapshot of its own.
        repo.write(QStringLiteral(".gitignore"), ".vimbokelve.json\n.omc/\n.claude/\n");
        repo.write(QStringLiteral("README.md"), "hello\n");
        repo.commit(QStringLiteral("Start"));
        project = watchedProject(context, repo);
    }
    ~Bench()
    {
        for (const auto& sheet : sheets)
            delete sheet.data();
        // The work a snapshot starts in the background ends before its repository goes.
        [] {
            QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(reloadsInFlight(), 0, TestSupport::gitWaitMs);
        }();
        QCoro::waitFor(context.folderWatcher->pauseAndWait());
        context.folderWatcher->stopWatching();
    }
    QList<QPointer<KelveItSheet>> sheets; // closed before the shared objects go

    void refresh() { QCoro::waitFor(context.folderWatcher->refreshStatus()); }
    void autoDescriptions()
    {
        context.settings->setApiKey(QStringLiteral("sk-test"));
        context.settings->setCommitDescriptionMode(CommitDescriptionMode::automatic);
    }

    // The sheet, shown, with its opening work done.
    QPointer<KelveItSheet> open(std::optional<QString> prefill = std::nullopt)
    {
        refresh();
        QPointer<KelveItSheet> sheet = new KelveItSheet(context, project, std::move(prefill));
        sheets << sheet;
        sheet->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), TestSupport::gitWaitMs); }();
        return sheet;
    }
    // A sheet that has made a snapshot of a new file, counting down in steps of `tick`.
    QPointer<KelveItSheet> kelved(const QString& note, std::chrono::milliseconds tick)
    {
        repo.write(QStringLiteral("a.txt"), "a\n");
        QPointer<KelveItSheet> sheet = open(note);
        sheet->setCountdownTick(tick);
        sheet->composer()->kelve();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs); }();
        return sheet;
    }
    QString headSubject() const { return repo.git({"log", "-1", "--format=%s"}); }
};

QStringList sentBodies(const FakeHttpServer& ai)
{
    QStringList bodies;
    for (const auto& request : ai.requests())
        bodies << QString::fromUtf8(request.body);
    return bodies;
}

template <typename T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

QStringList rowPaths(KelveItSheet* sheet)
{
    QStringList paths;
    for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("fileRow")))
        paths << row->property("path").toString();
    return paths;
}

QAbstractButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (auto* button : parent->findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisibleTo(parent))
            return button;
    }
    return nullptr;
}

} // namespace

namespace {
// An animation clock that moves only when told.
class SteppedClock : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_ms; }
    void step(int ms)
    {
        m_ms += ms;
        advance();
    }

private:
    qint64 m_ms = 0;
};
} // namespace

class KelveItSheetTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_ai;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
        Motion::setReduceMotionOverride(true);
    }
    void init()
    {
        m_ai.clearRoutes();
        m_ai.clearRequests();
        m_ai.on("POST", "/v1/messages", FakeHttpServer::json(200, anthropicReply("Added a contact form")));
    }

    // What the sheet opens with, and what it asks the AI provider for.
    void opening_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");   // "<suggested>" for the engine's suggestion
        QTest::addColumn<QString>("aiError");   // part of the sentence, empty for none
        QTest::addColumn<QString>("aiButton");
        QTest::addColumn<int>("requests");

        QTest::newRow("pre-filled") << true << "Fixed the login form" << 200 << "x" << "Fixed the login form" << ""
                                    << "Re-generate with AI" << 0;
        QTest::newRow("empty pre-fill is absent") << true << "" << 200 << "Added a contact form"
                                                  << "Added a contact form" << "" << "Re-generate with AI" << 1;
        QTest::newRow("automatic description") << true << QString() << 200 << "Added a contact form"
                                               << "Added a contact form" << "" << "Re-generate with AI" << 1;
        QTest::newRow("rejected key") << true << QString() << 401 << "" << "<suggested>"
                                      << "Your AI key doesn’t seem to be working"
                                      << "Re-generate with AI" << 1;
        QTest::newRow("blank reply") << true << QString() << 200 << " \n " << "<suggested>"
                                     << "unexpected response from the AI"
                                     << "Re-generate with AI" << 1;
        QTest::newRow("manual mode") << false << QString() << 200 << "x" << "<suggested>" << ""
                                     << "Generate with AI" << 0;
    }
    void opening()
    {
        QFETCH(bool, automatic);
        QFETCH(QString, prefill);
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QFETCH(QString, aiError);
        QFETCH(QString, aiButton);
        QFETCH(int, requests);
        if (status == 200)
            m_ai.on("POST", "/v1/messages", FakeHttpServer::json(200, anthropicReply(reply)));
        else
            m_ai.on("POST", "/v1/messages", FakeHttpServer::json(status, R"({"error":{"message":"bad key"}})"));

        Bench bench(m_ai);
        bench.context.settings->setApiKey(QStringLiteral("sk-test"));
        bench.context.settings->setCommitDescriptionMode(automatic ? CommitDescriptionMode::automatic
                                                                   : CommitDescriptionMode::manual);
        bench.repo.write(QStringLiteral("contact.html"), "<form>name</form>\n");
        auto sheet = bench.open(prefill.isNull() ? std::nullopt : std::optional(prefill));

        const QString suggested =
            GitService::suggestedSnapshotMessage(bench.context.folderWatcher->currentStatus().changedFiles);
        QCOMPARE(sheet->composer()->message(), message == "<suggested>" ? suggested : message);
        QCOMPARE(m_ai.requests().size(), requests);
        if (requests) {
            const auto body = m_ai.requests().first().json();
            QCOMPARE(m_ai.requests().first().header("x-api-key"), QByteArray("sk-test"));
            QVERIFY(body.value("messages").toArray().first().toObject().value("content").toString().contains(
                "<form>name</form>"));
        }
        QCOMPARE(sheet->composer()->aiError().value_or(QString()).contains(aiError, Qt::CaseInsensitive), true);
        QCOMPARE(sheet->composer()->aiError().has_value(), !aiError.isEmpty());
        QVERIFY(child<QWidget>(sheet, "aiButton")->isVisibleTo(sheet));
        QCOMPARE(child<QAbstractButton>(sheet, "aiButton")->text(), aiButton);
        delete sheet;
    }

    // Only tool-made files: the fixed note, no request; one ordinary file among them asks as usual.
    void toolMadeFiles()
    {
        Bench bench(m_ai);
        bench.context.settings->setApiKey(QStringLiteral("sk-test"));
        bench.repo.commitFile(QStringLiteral("node_modules/x/index.js"), "x\n", QStringLiteral("Library"));
        bench.repo.write(QStringLiteral("node_modules/x/index.js"), "x2\n");
        bench.repo.write(QStringLiteral("debug.log"), "log\n");
        auto sheet = bench.open();
        sheet->composer()->setMessage(QString());
        sheet->composer()->generateDescription();
        QCOMPARE(sheet->composer()->message(), KelveItComposer::toolMadeDescription);
        QVERIFY(!sheet->composer()->isAIGenerating());
        sheet->composer()->setMessage(QStringLiteral("My own words"));
        sheet->composer()->generateDescription();
        QCOMPARE(sheet->composer()->message(), QStringLiteral("My own words"));
        QCOMPARE(m_ai.requests().size(), 0);

        bench.repo.write(QStringLiteral("page.html"), "<p>hi</p>\n");
        bench.refresh();
        sheet->composer()->generateDescription();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->composer()->isAIGenerating(), TestSupport::gitWaitMs);
        QCOMPARE(m_ai.requests().size(), 1);
        QCOMPARE(sheet->composer()->message(), QStringLiteral("Added a contact form"));
        QCOMPARE(sheet->composer()->preAIMessage(), QStringLiteral("My own words"));
        delete sheet;
    }

    // A description that arrives after the user typed is dropped.
    void typingWinsOverLateDescription()
    {
        m_ai.on("POST", "/v1/messages", [](const FakeHttpServer::Request&) {
            return FakeHttpServer::json(200, anthropicReply("From the AI"));
        });
        Bench bench(m_ai);
        bench.context.settings->setApiKey(QStringLiteral("sk-test"));
        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        auto sheet = bench.open();
        sheet->composer()->generateDescription();
        QVERIFY(sheet->composer()->isAIGenerating());
        sheet->composer()->setMessage(QStringLiteral("Typed meanwhile"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->composer()->isAIGenerating(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->composer()->message(), QStringLiteral("Typed meanwhile"));
        QVERIFY(!sheet->composer()->aiError());
        delete sheet;
    }

    void qualityHints_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("preAI");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("streak");
        QTest::addColumn<QString>("hint"); // "short", "vague" or ""

        QTest::newRow("vague word") << "fix" << "" << 5 << 0 << "vague";
        QTest::newRow("vague, trimmed and any case") << "  Update \n" << "" << 5 << 0 << "vague";
        QTest::newRow("short") << "Fixed it" << "" << 5 << 0 << "short";
        QTest::newRow("ten characters") << "Fixed logi" << "" << 5 << 0 << "";
        QTest::newRow("contains a vague word") << "Updated everything" << "" << 5 << 0 << "";
        QTest::newRow("nine emoji") << "😀😀😀😀😀😀😀😀😀" << "" << 5 << 0 << "short";
        QTest::newRow("blank") << "   \n" << "" << 5 << 0 << "";
        QTest::newRow("fewer than five kelves") << "fix" << "" << 4 << 0 << "";
        QTest::newRow("ten good notes in a row") << "fix" << "" << 9 << 10 << "";
        QTest::newRow("streak of nine") << "wip" << "" << 9 << 9 << "vague";
        QTest::newRow("back to the note before the AI") << "wip" << "wip" << 5 << 0 << "";
    }
    void qualityHints()
    {
        QFETCH(QString, note);
        QFETCH(QString, preAI);
        QFETCH(int, total);
        QFETCH(int, streak);
        QFETCH(QString, hint);
        const auto expected = hint == "short"   ? std::optional(shortNoteWords)
                              : hint == "vague" ? std::optional(vagueNoteWords)
                                                : std::nullopt;
        QCOMPARE(KelveItComposer::qualityHint(note, preAI, total, streak), expected);
    }

    // The hint follows typing in the sheet itself, and the tip shows for one to four kelves.
    void hintsInTheSheet()
    {
        Bench bench(m_ai);
        bench.context.settings->setTotalKelveCount(5);
        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        auto sheet = bench.open();
        auto* editor = child<QPlainTextEdit>(sheet, "messageEditor");
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("wip"));
        QCOMPARE(sheet->composer()->messageQualityHint(), std::optional(vagueNoteWords));
        QTest::keyClicks(editor, QStringLiteral(" on the header"));
        QCOMPARE(sheet->composer()->messageQualityHint(), std::nullopt);
        delete sheet;
    }

    // Rows, markers, skip and include, show all and less, the menu's texts.
    void fileList()
    {
        Bench bench(m_ai);
        bench.repo.commitFile(QStringLiteral("old.txt"), "o\n", QStringLiteral("Old"));
        bench.repo.commitFile(QStringLiteral("keep.txt"), "k\n", QStringLiteral("Keep"));
        bench.repo.write(QStringLiteral("README.md"), "changed\n");
        bench.repo.remove(QStringLiteral("old.txt"));
        bench.repo.git({"add", "-A"});
        bench.repo.write(QStringLiteral("keep.txt"), "k2\n");
        for (const char* name : {"a.txt", "b.txt", "node_modules/x/index.js"})
            bench.repo.write(QLatin1String(name), "n\n");
        auto sheet = bench.open(QStringLiteral("Note"));

        const auto files = bench.context.folderWatcher->currentStatus().changedFiles;
        QCOMPARE(files.size(), 6);
        QCOMPARE(rowPaths(sheet).size(), 5);
        auto* showAll = child<QAbstractButton>(sheet, "showAllFiles");
        QVERIFY(showAll->isVisibleTo(sheet));
        QCOMPARE(showAll->text(), QStringLiteral("Show all 6"));
        showAll->click();
        QCOMPARE(rowPaths(sheet).size(), 6);
        QCOMPARE(showAll->text(), QStringLiteral("Show less"));
        QVERIFY(sheet->findChild<QScrollArea*>()->height() <= 160);

        QMap<QString, QString> markers;
        for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("fileRow")))
            markers[row->property("path").toString()] = child<QLabel>(row, "marker")->text();
        QCOMPARE(markers.value("README.md"), QStringLiteral("~"));
        QCOMPARE(markers.value("old.txt"), QStringLiteral("-"));
        QCOMPARE(markers.value("a.txt"), QStringLiteral("?"));

        // A row takes Tab and opens its menu from the keyboard.
        QWidget* firstRow = sheet->findChild<QWidget*>(QStringLiteral("fileRow"));
        QVERIFY(firstRow->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(firstRow, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QCOMPARE(QApplication::activePopupWidget()->actions().first()->text(), QStringLiteral("Skip this kelve"));
        QApplication::activePopupWidget()->close();

        auto* menu = sheet->composer()->menuForFile({QStringLiteral("a.txt"), FileChangeType::Untracked});
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Skip this kelve"));
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Always ignore (a.txt)"));
        menu->actions().first()->trigger();
        QVERIFY(sheet->composer()->excludedFiles().contains("a.txt"));
        auto* menu2 = sheet->composer()->menuForFile({QStringLiteral("node_modules/"), FileChangeType::Untracked});
        QCOMPARE(menu2->actions().last()->text(), QStringLiteral("Always ignore (node_modules/)"));
        auto* menu3 = sheet->composer()->menuForFile({QStringLiteral("a.txt"), FileChangeType::Untracked});
        QCOMPARE(menu3->actions().first()->text(), QStringLiteral("Include in this kelve"));
        for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("fileRow"))) {
            auto* path = child<QLabel>(row, "path");
            QCOMPARE(path->font().strikeOut(), row->property("path") == "a.txt");
        }
        QVERIFY(child<QLabel>(sheet, "path") != nullptr);
        delete sheet;
    }

    // A new folder is listed file by file; a file left out is struck through and not counted, and the count is
    // what the snapshot holds.
    void listAndCountAreWhatIsSaved()
    {
        Bench bench(m_ai);
        bench.repo.write(QStringLiteral("README.md"), "changed\n");
        for (const char* name : {"css/site.css", "css/print.css", "css/keys/id.pem"})
            bench.repo.write(QLatin1String(name), "n\n");
        auto sheet = bench.open(QStringLiteral("Styles"));

        QCOMPARE(rowPaths(sheet), (QStringList{"README.md", "css/keys/id.pem", "css/print.css", "css/site.css"}));
        auto* count = child<QLabel>(sheet, "fileCount");
        QCOMPARE(count->text(), QStringLiteral("4 files will be kelved"));

        sheet->composer()->skipFile(QStringLiteral("css/keys/id.pem"));
        QCOMPARE(count->text(), QStringLiteral("3 files will be kelved"));
        for (QWidget* row : sheet->findChildren<QWidget*>(QStringLiteral("fileRow")))
            QCOMPARE(child<QLabel>(row, "path")->font().strikeOut(), row->property("path") == "css/keys/id.pem");
        sheet->composer()->skipFile(QStringLiteral("css/print.css"));
        sheet->composer()->skipFile(QStringLiteral("css/site.css"));
        QCOMPARE(count->text(), QStringLiteral("1 file will be kelved"));
        sheet->composer()->includeFile(QStringLiteral("css/site.css"));

        sheet->composer()->kelve();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        QCOMPARE(bench.repo.git({"show", "--name-only", "--format=", "HEAD"}).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"README.md", "css/site.css"}));
        delete sheet;
    }

    // "Always ignore": an anchored line for a file's own name, the file committed away; a failed step keeps it
    // skipped.
    void alwaysIgnore()
    {
        Bench bench(m_ai);
        bench.repo.write(QStringLiteral("notes [draft].txt"), "n\n");
        bench.repo.write(QStringLiteral("b.txt"), "b\n");
        auto sheet = bench.open(QStringLiteral("Note"));
        const FileChange notes{QStringLiteral("notes [draft].txt"), FileChangeType::Untracked};
        sheet->composer()->skipFile(notes.name);
        sheet->composer()->alwaysIgnore(notes, notes.name);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->composer()->excludedFiles().contains(notes.name), TestSupport::gitWaitMs);
        QVERIFY(bench.repo.read(".gitignore").contains("/notes \\[draft].txt"));
        QTRY_VERIFY_WITH_TIMEOUT(!rowPaths(sheet).contains(notes.name), TestSupport::gitWaitMs);

        // A failing step: the ignore file is a folder, so nothing can be written.
        Bench broken(m_ai);
        broken.repo.remove(QStringLiteral(".gitignore"));
        QDir(broken.repo.path()).mkdir(QStringLiteral(".gitignore"));
        broken.repo.write(QStringLiteral("c.txt"), "c\n");
        auto second = broken.open(QStringLiteral("Note"));
        const FileChange c{QStringLiteral("c.txt"), FileChangeType::Untracked};
        second->composer()->skipFile(c.name);
        second->composer()->alwaysIgnore(c, c.name);
        QTRY_VERIFY_WITH_TIMEOUT(!broken.context.folderWatcher->isPaused(), TestSupport::gitWaitMs);
        QCOMPARE(broken.repo.git({"log", "-1", "--format=%s"}), QStringLiteral("Start"));
        QVERIFY(second->composer()->excludedFiles().contains(c.name));
        delete sheet;
        delete second;
    }

    // The key file inside a new folder is flagged, never sent, left out, put in the safety rules and not committed.
    void privateKeys()
    {
        Bench bench(m_ai);
        bench.autoDescriptions();
        bench.repo.write(QStringLiteral("secrets/id.pem"), privateKey);
        bench.repo.write(QStringLiteral("secrets/other.key"), privateKey);
        bench.repo.write(QStringLiteral("app.txt"), "app\n");
        bench.repo.write(QStringLiteral("deploy.secret"), "hunter2-value\n");
        QVERIFY(::mkfifo(QFile::encodeName(bench.repo.filePath("pipe.key")).constData(), 0600) == 0);
        GitFixture outside;
        outside.write(QStringLiteral("real.pem"), privateKey);
        QVERIFY(QFile::link(outside.filePath("real.pem"), bench.repo.filePath("link.pem")));
        auto sheet = bench.open();

        QCOMPARE(sheet->composer()->flaggedFiles(), (QStringList{"secrets/id.pem", "secrets/other.key"}));
        QCOMPARE(m_ai.requests().size(), 1);
        QVERIFY(!sentBodies(m_ai).first().contains("BEGIN PRIVATE KEY"));
        QVERIFY(sentBodies(m_ai).first().contains("app"));
        QVERIFY(!sentBodies(m_ai).first().contains("hunter2-value"));
        QCOMPARE(child<QLabel>(sheet, "warningTitle")->text(),
                 QStringLiteral("Heads up — some files may contain private keys"));

        sheet->composer()->skipFile(QStringLiteral("secrets/other.key"));
        QCOMPARE(child<QLabel>(sheet, "warningTitle")->text(),
                 QStringLiteral("Heads up — a file may contain private keys"));
        QVERIFY(!sheet->composer()->isSafetyOfferShown());
        QVERIFY(buttonWithText(sheet, QStringLiteral("It’s fine, I know what this is")));

        buttonWithText(sheet, QStringLiteral("Don’t include"))->click();
        QVERIFY(!child<QWidget>(sheet, "privateFileWarning"));
        QVERIFY(sheet->composer()->isSafetyOfferShown());
        QCOMPARE(sheet->composer()->lastRemovedFile(), std::optional<QString>("secrets/id.pem"));

        m_ai.clearRequests();
        sheet->composer()->setMessage(QString());
        sheet->composer()->generateDescription();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->composer()->isAIGenerating(), TestSupport::gitWaitMs);
        QVERIFY(!sentBodies(m_ai).first().contains("BEGIN PRIVATE KEY"));

        buttonWithText(sheet, QStringLiteral("Yes"))->click();
        QVERIFY(!sheet->composer()->isSafetyOfferShown());
        QVERIFY(bench.repo.read(".gitignore").split('\n').contains("/secrets/id.pem"));

        sheet->composer()->setMessage(QStringLiteral("Added the app settings"));
        QFile::remove(bench.repo.filePath("pipe.key"));
        sheet->composer()->kelve();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        const QString committed = bench.repo.git({"show", "--name-only", "--format=", "HEAD"});
        QVERIFY(committed.contains("app.txt"));
        QVERIFY(!committed.contains("secrets/"));
        QVERIFY(QFile::exists(bench.repo.filePath("secrets/id.pem")));
        delete sheet;
    }

    // "Yes" puts every key left out since the offer was last answered in the safety rules, not just the last;
    // one included again stays out of them.
    void safetyRulesTakeEveryLeftOutKey()
    {
        Bench bench(m_ai);
        for (const char* name : {"a/one.pem", "two.key", "three.pem"})
            bench.repo.write(QString::fromLatin1(name), privateKey);
        auto sheet = bench.open();
        QCOMPARE(sheet->composer()->flaggedFiles().size(), 3);

        for (int left = 0; left < 3; ++left)
            buttonWithText(sheet, QStringLiteral("Don’t include"))->click();
        sheet->composer()->includeFile(QStringLiteral("two.key"));
        QVERIFY(sheet->composer()->isSafetyOfferShown());
        buttonWithText(sheet, QStringLiteral("Yes"))->click();
        const QList<QByteArray> rules = bench.repo.read(".gitignore").split('\n');
        QVERIFY(rules.contains("/a/one.pem"));
        QVERIFY(rules.contains("/three.pem"));
        QVERIFY(!rules.contains("/two.key"));
        delete sheet;
    }

    // A key whose name has no extension is found by its first line: warned about, kept from the AI provider and,
    // once left out, not committed. A file without an extension and without a key goes to the AI as it is.
    void keysWithoutAnExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("id_rsa") << "id_rsa";
        QTest::newRow("id_ed25519") << "id_ed25519";
        QTest::newRow("in .ssh") << ".ssh/id_rsa";
        QTest::newRow("deploy_key") << "deploy_key";
    }
    void keysWithoutAnExtension()
    {
        QFETCH(QString, name);
        Bench bench(m_ai);
        bench.autoDescriptions();
        bench.repo.write(name, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                               "-----END OPENSSH PRIVATE KEY-----\n");
        bench.repo.write(QStringLiteral("Procfile"), "web: serve-the-app\n");
        auto sheet = bench.open();

        QCOMPARE(sheet->composer()->flaggedFiles(), QStringList{name});
        QCOMPARE(m_ai.requests().size(), 1);
        QVERIFY(!sentBodies(m_ai).first().contains("b3BlbnNzaC1rZXktdjEAAAAA"));
        QVERIFY(sentBodies(m_ai).first().contains("serve-the-app"));
        QCOMPARE(child<QLabel>(sheet, "warningTitle")->text(),
                 QStringLiteral("Heads up — a file may contain private keys"));

        buttonWithText(sheet, QStringLiteral("Don’t include"))->click();
        sheet->composer()->setMessage(QStringLiteral("Added the start command"));
        sheet->composer()->kelve();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        const QString committed = bench.repo.git({"show", "--name-only", "--format=", "HEAD"});
        QVERIFY(committed.contains("Procfile"));
        QVERIFY(!committed.contains(name.section(u'/', -1)));
        delete sheet;
    }

    // The warning found after the sheet opened grows the sheet to its text at every naming level: no text cut
    // short, the long path cut beside "Don’t include" and clear of it.
    void warningGrowsToItsText_data()
    {
        QTest::addColumn<int>("level");
        for (NamingStyle level : allCases<NamingStyle>())
            QTest::newRow(qPrintable(toString(level))) << int(level);
    }
    void warningGrowsToItsText()
    {
        QFETCH(int, level);
        Bench bench(m_ai);
        bench.context.settings->setNamingStyle(NamingStyle(level));
        const QString longPath = QStringLiteral("certificates/production/payments-gateway.internal.example.com.pem");
        bench.repo.write(longPath, privateKey);
        bench.repo.write(QStringLiteral("deploy/server.key"), privateKey);
        auto sheet = bench.open(QStringLiteral("Added the payment settings"));
        auto* warning = child<QWidget>(sheet, "privateFileWarning");
        QVERIFY(warning);
        QCOMPARE(child<QLabel>(sheet, "warningTitle")->text(),
                 QStringLiteral("Heads up — some files may contain private keys"));

        QTRY_VERIFY(sheet->height() >= sheet->layout()->heightForWidth(sheet->width()));
        for (auto* label : warning->findChildren<QLabel*>()) {
            if (label->wordWrap())
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            QVERIFY(warning->rect().contains(QRect(label->mapTo(warning, QPoint()), label->size())));
        }
        for (auto* button : warning->findChildren<QAbstractButton*>()) {
            const QRect inWarning(button->mapTo(warning, QPoint()), button->size());
            QVERIFY(warning->rect().contains(inWarning));
            QCOMPARE(button->width(), button->sizeHint().width());
            if (button->text() != QStringLiteral("Don’t include"))
                continue;
            for (auto* label : warning->findChildren<QLabel*>()) {
                if (label->text() != button->property("path").toString())
                    continue;
                QVERIFY(label->mapTo(warning, QPoint(label->width(), 0)).x() <= inWarning.left());
            }
        }
        // The buttons stay below the content, inside the sheet.
        auto* kelve = child<QWidget>(sheet, "kelveButton");
        QVERIFY(kelve->mapTo(sheet, QPoint(0, kelve->height())).y() <= sheet->height());
        QVERIFY(kelve->mapTo(sheet, QPoint()).y() >= warning->mapTo(sheet, QPoint(0, warning->height())).y());
        delete sheet;
    }

    // The warning is laid out as it appears, its describing AI still at work: "Don’t include" has its size and
    // place inside the warning in the same turn, and a click on it there leaves the file out.
    void warningLaidOutAsItAppears()
    {
        Bench bench(m_ai);
        bench.autoDescriptions();
        m_ai.on("POST", "/v1/messages", FakeHttpServer::json(200, anthropicReply(QStringLiteral("Added the key"))));
        bench.repo.write(QStringLiteral("deploy/server.key"), privateKey);
        bench.repo.write(QStringLiteral("app.txt"), "app\n");
        bench.refresh();
        QPointer<KelveItSheet> sheet = new KelveItSheet(bench.context, bench.project, std::nullopt);
        bench.sheets << sheet;
        QPointer<QAbstractButton> leaveOut;
        QRect placed;
        bool appeared = false;
        connect(sheet->composer(), &KelveItComposer::stateChanged, this, [&] {
            auto* warning = sheet->findChild<QWidget*>(QStringLiteral("privateFileWarning"));
            if (warning == nullptr || appeared)
                return;
            appeared = true;
            leaveOut = buttonWithText(sheet, QStringLiteral("Don’t include"));
            placed = QRect(leaveOut->mapTo(warning, QPoint()), leaveOut->size());
            QVERIFY(warning->rect().contains(placed));
            QVERIFY(leaveOut->isVisible());
            QCOMPARE(leaveOut->size(), leaveOut->sizeHint());
            QTest::mouseClick(leaveOut, Qt::LeftButton);
        });
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(appeared, TestSupport::gitWaitMs);
        QVERIFY(!placed.isEmpty());
        QTRY_VERIFY(!sheet->findChild<QWidget*>(QStringLiteral("privateFileWarning")));
        QCOMPARE(sheet->composer()->excludedFiles(), QSet<QString>{QStringLiteral("deploy/server.key")});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), TestSupport::gitWaitMs);
    }

    // The commit from the sheet: the snapshot, the counters, the pending entry, the project's kelve time.
    void commit()
    {
        Bench bench(m_ai);
        bench.context.settings->setTotalKelveCount(3);
        bench.context.settings->setConsecutiveGoodMessages(2);
        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        bench.repo.write(QStringLiteral("skip.txt"), "s\n");
        auto sheet = bench.open(QStringLiteral("  Added the contact form\n"));
        sheet->composer()->skipFile(QStringLiteral("skip.txt"));
        QSignalSpy inserted(bench.context.folderWatcher, &FolderWatcher::commitsInserted);
        child<QAbstractButton>(sheet, "kelveButton")->click();
        QVERIFY(sheet->composer()->isLoading());
        QVERIFY(!child<QAbstractButton>(sheet, "kelveButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);

        QCOMPARE(bench.headSubject(), QStringLiteral("Added the contact form"));
        QCOMPARE(sheet->completion()->snapshotHash(), bench.repo.head());
        QCOMPARE(sheet->completion()->editedMessage(), QStringLiteral("Added the contact form"));
        QCOMPARE(sheet->composer()->message(), QStringLiteral("  Added the contact form\n"));
        QVERIFY(bench.repo.git({"status", "--porcelain"}).contains("skip.txt"));
        AppSettings* s = bench.context.settings;
        QCOMPARE(s->totalKelveCount(), 4);
        QCOMPARE(s->consecutiveGoodMessages(), 3);
        QVERIFY(s->hasSeenKelveTooltip());
        QVERIFY(bench.context.projectStore->project(bench.project.id)->lastKelvedAt.has_value());
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(bench.context.folderWatcher->commitLog().first().message, QStringLiteral("Added the contact form"));
        QVERIFY(!bench.context.folderWatcher->isPaused());
        QCOMPARE(child<QLabel>(sheet, "quotedMessage")->text(), QStringLiteral("“Added the contact form”"));
        QCOMPARE(child<QLabel>(sheet, "secondsLabel")->text(), QStringLiteral("10s"));
        delete sheet;
    }

    // The record of the kelve in the folder's file commits nothing on top of the person's snapshot: the
    // application's private folder is kept out of git by the repository's own exclude file.
    void snapshotStaysOnTop()
    {
        Bench bench(m_ai);
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::hours(1));
        const QString snapshot = sheet->completion()->snapshotHash();
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(bench.repo.head(), snapshot);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added a page"));
        QCOMPARE(bench.repo.read(QStringLiteral(".gitignore")), QByteArray(".vimbokelve.json\n.omc/\n.claude/\n"));
        QVERIFY(bench.repo.git({"status", "--porcelain"}).isEmpty());
        bench.repo.write(QStringLiteral(".vimbokelve/tossed-ideas.json"), "[]");
        QCOMPARE(bench.repo.git({"check-ignore", ".vimbokelve/tossed-ideas.json"}),
                 QStringLiteral(".vimbokelve/tossed-ideas.json"));
        QVERIFY(bench.repo.git({"status", "--porcelain", "--untracked-files=all"}).isEmpty());

        // "Edit message" during the countdown still finds the person's snapshot at the tip.
        sheet->completion()->startEditingMessage();
        sheet->completion()->setEditedMessage(QStringLiteral("Added the pricing page"));
        sheet->completion()->saveEditedMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->completion()->isAmending(), TestSupport::gitWaitMs);
        QVERIFY(!sheet->completion()->amendError());
        QCOMPARE(bench.headSubject(), QStringLiteral("Added the pricing page"));
        delete sheet;
    }

    // A folder added before its ignore file held every entry: the missing entry is committed as "Updated project
    // settings" before the snapshot, so the person's snapshot is the newest commit during the countdown and after
    // it, nothing shows as changed, and "Undo last save" takes back the person's snapshot.
    void settingsCommitGoesBeforeTheSnapshot_data()
    {
        QTest::addColumn<bool>("pressDone");
        QTest::newRow("Done") << true;
        QTest::newRow("countdown runs out") << false;
    }
    void settingsCommitGoesBeforeTheSnapshot()
    {
        QFETCH(bool, pressDone);
        Bench bench(m_ai);
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        bench.repo.commitFile(QStringLiteral(".gitignore"), ".vimbokelve.json\n.omc/\n", QStringLiteral("Own ignore file"));
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::hours(1));
        const QString snapshot = sheet->completion()->snapshotHash();
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(bench.repo.head(), snapshot);
        QCOMPARE(bench.repo.git({"diff", "--name-only", "HEAD~1", "HEAD"}), QStringLiteral("a.txt"));
        QCOMPARE(bench.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), FolderMetadataFile::commitMessage);
        QCOMPARE(bench.repo.git({"diff", "--name-only", "HEAD~2", "HEAD~1"}), QStringLiteral(".gitignore"));
        QVERIFY(bench.repo.read(QStringLiteral(".gitignore")).endsWith(".claude/\n"));
        QVERIFY(bench.repo.git({"status", "--porcelain"}).isEmpty());

        sheet->completion()->startEditingMessage();
        sheet->completion()->setEditedMessage(QStringLiteral("Added the pricing page"));
        sheet->completion()->saveEditedMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->completion()->isAmending(), TestSupport::gitWaitMs);
        QVERIFY(!sheet->completion()->amendError());
        const QString edited = bench.repo.head();

        if (pressDone)
            sheet->pressDone();
        else
            sheet->setCountdownTick(std::chrono::milliseconds(5));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull() || sheet->hasFinished(), TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(bench.repo.head(), edited);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added the pricing page"));
        QVERIFY(bench.repo.git({"status", "--porcelain"}).isEmpty());

        QVERIFY(runTask(GitService::undoSnapshotIfHead(edited, bench.repo.path())).ok());
        QCOMPARE(bench.headSubject(), FolderMetadataFile::commitMessage);
        QCOMPARE(bench.repo.git({"diff", "--cached", "--name-only"}), QStringLiteral("a.txt"));
    }

    // A failed commit: the sentence, the form back, nothing recorded; a vague note resets the streak.
    void commitFailureAndStreak()
    {
        Bench bench(m_ai);
        bench.context.settings->setConsecutiveGoodMessages(4);
        auto sheet = bench.open(QStringLiteral("Nothing changed here"));
        sheet->composer()->kelve();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->composer()->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(sheet->composer()->errorMessage().has_value());
        QVERIFY(!sheet->isComplete());
        QCOMPARE(bench.context.settings->totalKelveCount(), 0);
        QCOMPARE(bench.context.settings->consecutiveGoodMessages(), 4);
        QVERIFY(!bench.context.folderWatcher->isPaused());

        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        bench.refresh();
        sheet->composer()->setMessage(QStringLiteral("wip"));
        sheet->composer()->kelve();
        QVERIFY(!sheet->composer()->errorMessage());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        QCOMPARE(bench.context.settings->consecutiveGoodMessages(), 0);
        delete sheet;
    }

    // The countdown holds while the note is edited and while the edit is saved, then runs out and hands the
    // snapshot on once.
    void countdownAndEdit()
    {
        Bench bench(m_ai);
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::milliseconds(20));
        QSignalSpy handedOn(sheet.data(), &KelveItSheet::snapshotHandedOn);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->countdownRemaining() < 90, TestSupport::gitWaitMs);
        QVERIFY(sheet->findChild<CountdownBar*>()->done() > 0); // the kit's bar

        child<QAbstractButton>(sheet, "editMessage")->click();
        const int held = sheet->countdownRemaining();
        QVERIFY(!child<QAbstractButton>(sheet, "saveEdit")->isEnabled()); // unchanged text
        QTest::qWait(60);
        QCOMPARE(sheet->countdownRemaining(), held);
        QCOMPARE(child<QLabel>(sheet, "secondsLabel")->text(), KelveItCompletion::secondsLabel(held));

        sheet->completion()->setEditedMessage(QStringLiteral("Added the pricing page"));
        child<QAbstractButton>(sheet, "saveEdit")->click();
        QVERIFY(sheet->completion()->isAmending());
        QVERIFY(!child<QAbstractButton>(sheet, "saveEdit")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->completion()->isAmending(), TestSupport::gitWaitMs);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added the pricing page"));
        QCOMPARE(sheet->completion()->snapshotHash(), bench.repo.head());
        QVERIFY(!sheet->completion()->isEditingMessage());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        QCOMPARE(handedOn.size(), 1);
    }

    // "Done" while an edit is still being saved finishes once the edit has landed.
    void doneWaitsForAnEditInFlight()
    {
        Bench bench(m_ai);
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::hours(1));
        QSignalSpy handedOn(sheet.data(), &KelveItSheet::snapshotHandedOn);
        sheet->completion()->startEditingMessage();
        sheet->completion()->setEditedMessage(QStringLiteral("Added the about page"));
        sheet->completion()->saveEditedMessage();
        sheet->completion()->cancelEditingMessage(); // the editor closes, the amend goes on
        sheet->pressDone();
        QVERIFY(!sheet->hasFinished());
        QTRY_VERIFY_WITH_TIMEOUT(handedOn.size() == 1, TestSupport::gitWaitMs);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added the about page"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
    }

    // Another snapshot in between: the edit is refused and nothing is rewritten.
    void editRefusedWhenHeadMoved()
    {
        Bench bench(m_ai);
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::hours(1));
        const QString other = bench.repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Someone else"));
        sheet->completion()->startEditingMessage();
        sheet->completion()->setEditedMessage(QStringLiteral("Added the pricing page"));
        sheet->completion()->saveEditedMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->completion()->isAmending(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->completion()->amendError(),
                 std::optional(QStringLiteral("Couldn’t update the description. ") + KelveIt::headMovedSentence));
        QVERIFY(sheet->completion()->isEditingMessage());
        QCOMPARE(bench.repo.head(), other);
        QCOMPARE(bench.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), QStringLiteral("Added a page"));
        QVERIFY(!bench.context.folderWatcher->isPaused());
        sheet->completion()->cancelEditingMessage();
        QVERIFY(!sheet->completion()->amendError());
        QCOMPARE(sheet->completion()->editedMessage(), QStringLiteral("Added a page"));
        delete sheet;
    }

    // Closed while the commit runs: the snapshot is made and recorded, no countdown starts, nothing is handed on.
    void closedDuringCommit()
    {
        Bench bench(m_ai);
        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        auto sheet = bench.open(QStringLiteral("Added a page"));
        QSignalSpy handedOn(sheet.data(), &KelveItSheet::snapshotHandedOn);
        sheet->composer()->kelve();
        sheet->reject();
        QTRY_VERIFY_WITH_TIMEOUT(bench.context.settings->totalKelveCount() == 1, TestSupport::gitWaitMs);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added a page"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        QCOMPARE(handedOn.size(), 0);
        QVERIFY(!bench.context.folderWatcher->isPaused());
    }

    // Keys as in any desktop dialog: Ctrl+Return kelves from the message box (where Return is a new line); on
    // "Kelved!" Escape cancels an edit of the note, and otherwise is "Done", which hands the snapshot on.
    void keys()
    {
        Bench bench(m_ai);
        bench.repo.write(QStringLiteral("a.txt"), "a\n");
        auto sheet = bench.open();
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* box = child<QPlainTextEdit>(sheet, "messageEditor");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("Added a page"));
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), TestSupport::gitWaitMs);
        QCOMPARE(bench.headSubject(), QStringLiteral("Added a page"));
        sheet->setCountdownTick(std::chrono::hours(1));
        QSignalSpy handedOn(sheet.data(), &KelveItSheet::snapshotHandedOn);

        child<QAbstractButton>(sheet, "editMessage")->click();
        QVERIFY(sheet->completion()->isEditingMessage());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->completion()->isEditingMessage());
        QVERIFY(!sheet.isNull() && sheet->isVisible());
        QCOMPARE(handedOn.size(), 0);

        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(handedOn.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
    }

    // The celebration plays only with its setting on and reduce motion off.
    void celebration_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("visible");
        QTest::newRow("on") << true << false << true;
        QTest::newRow("reduce motion") << true << true << false;
        QTest::newRow("setting off") << false << false << false;
    }
    void celebration()
    {
        QFETCH(bool, setting);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, visible);
        Motion::setReduceMotionOverride(reduceMotion);
        Bench bench(m_ai);
        bench.context.settings->setShowKelveCelebration(setting);
        auto sheet = bench.kelved(QStringLiteral("Added a page"), std::chrono::hours(1));
        QCOMPARE(sheet->completion()->isCelebrationVisible(), visible);
        if (visible) {
            // Played again on a clock the test moves: the change to "Kelved!" is over within the screen's time
            // (and a frame).
            SteppedClock clock;
            clock.install();
            sheet->completion()->showSnapshot(QStringLiteral("Added a page"), QStringLiteral("Added a page"),
                                              sheet->completion()->snapshotHash(), true);
            const auto moving = [&] {
                const auto values = sheet->completion()->findChildren<MotionValue*>();
                return std::count_if(values.begin(), values.end(), [](MotionValue* v) { return v->isAnimating(); });
            };
            const qsizetype started = moving();
            for (int ms = 0; ms <= Motion::screen.durationMs(); ms += 16) {
                QCoreApplication::processEvents();
                clock.step(16);
            }
            QCoreApplication::processEvents();
            const qsizetype left = moving();
            clock.uninstall();
            QVERIFY(started > 0);
            QCOMPARE(left, 0);
        }
        QTest::keyClick(sheet, Qt::Key_Return); // "Done"
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        Motion::setReduceMotionOverride(true);
    }
};

VK_WIDGET_TEST_MAIN(KelveItSheetTest)
#include "test_kelveit_sheet.moc"
#include "design/SheetFrame.h"
