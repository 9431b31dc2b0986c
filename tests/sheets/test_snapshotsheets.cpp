#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"

#include "design/DiffBody.h"
#include "design/DiffLineModel.h"
#include "design/StyledButton.h"
#include "design/TermText.h"
#include "git/GitDiff.h"
#include "services/HttpClient.h"
#include "sheets/snapshot/ExplainSheet.h"
#include "sheets/snapshot/PeekSheet.h"
#include "sheets/snapshot/WhatChangedSheet.h"
#include "support/Waits.h"

#include <QPointer>

Q_DECLARE_METATYPE(CommitDescriptionMode)
Q_DECLARE_METATYPE(NamingStyle)
Q_DECLARE_METATYPE(WhatChangedSheet::SummaryState)

namespace {

const QByteArray privateKey = "-----BEGIN RSA PRIVATE KEY-----\nSECRET-KEY-BYTES\n-----END RSA PRIVATE KEY-----\n";

} // namespace

class SnapshotSheetsTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_ai;
    std::unique_ptr<AppSettings> m_settings;
    AppContext m_context;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Endpoints::set(QStringLiteral("anthropicApiBase"), m_ai.baseUrl());
        m_settings = std::make_unique<AppSettings>();
        m_context.settings = m_settings.get();
    }
    // A closed sheet's summary request may still be on its way: it ends before the next case counts requests.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(Http::requestsInFlight(), 0, TestSupport::gitWaitMs); }

    void init()
    {
        m_ai.clearRoutes();
        m_ai.clearRequests();
        m_settings->setAiProvider(AIProvider::claude);
        m_settings->setApiKey(QString());
        m_settings->setCommitDescriptionMode(CommitDescriptionMode::automatic);
        m_settings->setNamingStyle(NamingStyle::vimbo);
    }

    void whatChangedLists_data()
    {
        QTest::addColumn<QString>("script"); // run in a repository with one snapshot of a.txt ("one")
        QTest::addColumn<QStringList>("expected"); // lines that must be listed; none: the empty state
        QTest::newRow("no changes") << QString() << QStringList();
        QTest::newRow("unstaged") << "printf 'two\\n' > a.txt" << QStringList{"--- a/a.txt", "-one", "+two"};
        QTest::newRow("staged new file")
            << "printf 'fresh\\n' > b.txt && git add b.txt" << QStringList{"+++ b/b.txt", "+fresh"};
        QTest::newRow("staged and unstaged")
            << "printf 'two\\n' > a.txt && git add a.txt && printf 'three\\n' > a.txt"
            << QStringList{"-one", "+two", "-two", "+three"};
        QTest::newRow("untracked only")
            << "mkdir -p notes && printf 'idea\\nmore\\n' > notes/n.txt" << QStringList{"+++ b/notes/n.txt", "+idea", "+more"};
        QTest::newRow("ignored files stay out") << "printf 'x\\n' > .gitignore && git add .gitignore && git commit -qm i "
                                                   "&& printf 'secret\\n' > x"
                                                << QStringList();
    }
    void whatChangedLists()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        GitFixture repo;
        repo.commitFile("a.txt", "one\n", "First");
        if (!script.isEmpty())
            repo.sh(script);
        m_settings->setApiKey(QStringLiteral("key"));
        auto* sheet = new WhatChangedSheet(m_context, repo.path());
        QVERIFY(showAndLoad(sheet));
        if (expected.isEmpty()) {
            QCOMPARE(sheet->body()->state(), DiffBody::State::empty);
            const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->isVisible() && label->text() == QStringLiteral("Everything matches your last kelve.");
            }));
            QCOMPARE(sheet->summaryState(), WhatChangedSheet::SummaryState::nothing); // no summary asked for
            QCOMPARE(Http::requestsInFlight(), 0);
            QVERIFY(m_ai.requests().isEmpty());
        } else {
            QCOMPARE(sheet->body()->state(), DiffBody::State::changes);
            const QStringList lines = lineTexts(sheet->body());
            for (const QString& line : expected)
                QVERIFY2(lines.contains(line), qPrintable(line + " missing from " + lines.join('|')));
        }
        delete sheet;
    }

    void whatChangedSummary_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<CommitDescriptionMode>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<WhatChangedSheet::SummaryState>("before"); // once the list shows and the AI has answered
        QTest::addColumn<WhatChangedSheet::SummaryState>("after");  // after pressing "Summarize", when offered
        using S = WhatChangedSheet::SummaryState;
        QTest::newRow("automatic") << "key" << CommitDescriptionMode::automatic << 200 << S::shown << S::shown;
        QTest::newRow("by hand: a button asks") << "key" << CommitDescriptionMode::manual << 200 << S::offered << S::shown;
        QTest::newRow("no key") << "" << CommitDescriptionMode::automatic << 200 << S::nothing << S::nothing;
        QTest::newRow("blank key") << " \n" << CommitDescriptionMode::automatic << 200 << S::nothing << S::nothing;
        QTest::newRow("server error") << "key" << CommitDescriptionMode::automatic << 500 << S::nothing << S::nothing;
    }
    void whatChangedSummary()
    {
        QFETCH(QString, key);
        QFETCH(CommitDescriptionMode, mode);
        QFETCH(int, status);
        QFETCH(WhatChangedSheet::SummaryState, before);
        QFETCH(WhatChangedSheet::SummaryState, after);
        m_ai.on("POST", "/v1/messages",
                status == 200 ? aiReply(QStringLiteral("You edited the notes."))
                              : FakeHttpServer::json(status, R"({"error":{"message":"boom"}})"));
        m_settings->setApiKey(key);
        m_settings->setCommitDescriptionMode(mode);
        GitFixture repo;
        repo.commitFile("a.txt", "one\n", "First");
        repo.write("a.txt", "two\n");
        repo.write("server.pem", privateKey);
        repo.write(".env", "TOKEN=ENV-SECRET\n");
        QPointer<WhatChangedSheet> sheet = new WhatChangedSheet(m_context, repo.path());
        QVERIFY(showAndLoad(sheet.data()));
        QCOMPARE(sheet->body()->state(), DiffBody::State::changes);
        const bool asksByItself = before == WhatChangedSheet::SummaryState::shown || status != 200;
        if (asksByItself && !key.trimmed().isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(sheet->summaryState() != WhatChangedSheet::SummaryState::working
                        && !m_ai.requests().isEmpty(), TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->summaryState(), before, TestSupport::gitWaitMs);
        if (before == WhatChangedSheet::SummaryState::offered) {
            QVERIFY(m_ai.requests().isEmpty());
            auto* summarize = sheet->findChild<QAbstractButton*>("summarize");
            QVERIFY(summarize && summarize->isVisible());
            summarize->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(sheet->summaryState(), after, TestSupport::gitWaitMs);
        QCOMPARE(sheet->findChild<QWidget*>("summaryArea")->isVisible(),
                 after != WhatChangedSheet::SummaryState::nothing);
        if (after == WhatChangedSheet::SummaryState::shown)
            QCOMPARE(sheet->summaryText(), QStringLiteral("You edited the notes."));
        if (key.trimmed().isEmpty()) {
            QVERIFY(m_ai.requests().isEmpty());
        } else {
            QCOMPARE(m_ai.requests().size(), 1);
            const QString sent = sentPrompt(m_ai.requests().first());
            QVERIFY(sent.contains("+two"));
            // Private files are named at most, never sent.
            QVERIFY(!sent.contains("SECRET-KEY-BYTES"));
            QVERIFY(!sent.contains("ENV-SECRET"));
        }
        // The list never goes away because of the summary.
        QCOMPARE(sheet->body()->state(), DiffBody::State::changes);
        QTest::keyClick(sheet.data(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, TestSupport::gitWaitMs);
    }

    void whatChangedFailure()
    {
        GitFixture notRepository(false);
        auto* sheet = new WhatChangedSheet(m_context, notRepository.path());
        QVERIFY(showAndLoad(sheet));
        QCOMPARE(sheet->body()->state(), DiffBody::State::error);
        QVERIFY2(sheet->body()->errorText().startsWith(QStringLiteral("Couldn’t load the changes. ")),
                 qPrintable(sheet->body()->errorText()));
        QVERIFY(sheet->body()->errorText().size() > 30);
        delete sheet;
    }

    void peek_data()
    {
        QTest::addColumn<QString>("which"); // "ordinary", "root" or "empty"
        QTest::addColumn<int>("filesChanged");
        QTest::addColumn<NamingStyle>("naming");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ordinary") << "ordinary" << 3 << NamingStyle::vimbo << "Peek" << "· 3 files changed"
                                  << QStringList{"-one", "+two"};
        QTest::newRow("root") << "root" << 1 << NamingStyle::git << "View Diff" << "· 1 file changed"
                              << QStringList{"+++ b/a.txt", "+one"};
        QTest::newRow("empty") << "empty" << 0 << NamingStyle::vimbo << "Peek" << "" << QStringList();
    }
    void peek()
    {
        QFETCH(QString, which);
        QFETCH(int, filesChanged);
        QFETCH(NamingStyle, naming);
        QFETCH(QString, title);
        QFETCH(QString, details);
        QFETCH(QStringList, expected);
        m_settings->setNamingStyle(naming);
        GitFixture repo;
        const QString root = repo.commitFile("a.txt", "one\n", "First \"draft\"");
        const QString ordinary = repo.commitFile("a.txt", "two\n", "Second");
        const QString empty = repo.commitEmpty("Nothing");
        const QString hash = which == "root" ? root : which == "ordinary" ? ordinary : empty;
        const CommitEntry entry = entryFor(repo, hash, filesChanged);
        auto* sheet = new PeekSheet(m_context, entry, repo.path());
        QCOMPARE(sheet->title()->shownText(), title);
        QCOMPARE(sheet->header()->property("gitTerm").toString().isEmpty(), false);
        QCOMPARE(sheet->header()->property("gitTerm").toString(),
                 QStringLiteral("git diff %1~1 %1").arg(entry.id));
        QVERIFY(sheet->detailsText().endsWith(details));
        QCOMPARE(sheet->detailsText().contains(u'·'), filesChanged > 0);
        QCOMPARE(sheet->findChild<QLabel*>("note")->text(), u'"' + entry.message + u'"');
        QVERIFY(showAndLoad(sheet));
        if (expected.isEmpty()) {
            QCOMPARE(sheet->body()->state(), DiffBody::State::empty);
        } else {
            QCOMPARE(sheet->body()->state(), DiffBody::State::changes);
            for (const QString& line : expected)
                QVERIFY2(lineTexts(sheet->body()).contains(line), qPrintable(line));
        }
        delete sheet;
    }

    void peekFailureAndCap()
    {
        GitFixture repo;
        repo.commitFile("a.txt", "one\n", "First");
        QByteArray big;
        for (int i = 0; i < 6000; ++i)
            big += "line " + QByteArray::number(i) + '\n';
        const QString large = repo.commitFile("big.txt", big, "Large");
        auto* sheet = new PeekSheet(m_context, entryFor(repo, large), repo.path());
        QVERIFY(showAndLoad(sheet));
        DiffLineModel* model = sheet->body()->diff()->model();
        QCOMPARE(model->rowCount(), 5001);
        QVERIFY(model->lines().size() > 6000);
        QCOMPARE(model->index(5000).data().toString(),
                 QStringLiteral("Showing first 5,000 of %1 lines").arg(QLocale().toString(model->lines().size())));
        delete sheet;

        CommitEntry missing = entryFor(repo, large);
        missing.fullHash = QStringLiteral("1234567890abcdef1234567890abcdef12345678");
        sheet = new PeekSheet(m_context, missing, repo.path());
        QVERIFY(showAndLoad(sheet));
        QCOMPARE(sheet->body()->state(), DiffBody::State::error);
        QVERIFY(sheet->body()->errorText().startsWith(QStringLiteral("Couldn’t load the changes. ")));
        delete sheet;
    }

    void explain_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no key") << "  " << 200 << "Ada"
                                << "Set up an AI assistant in Settings to use this feature.";
        QTest::newRow("reply") << "key" << 200 << "Ada" << "Ada tidied the page.";
        QTest::newRow("no author") << "key" << 200 << "" << "Ada tidied the page.";
        QTest::newRow("server error") << "key" << 500 << "Ada"
                                      << "Couldn't explain this change right now. Try again later.";
    }
    void explain()
    {
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QString, author);
        QFETCH(QString, shown);
        m_ai.on("POST", "/v1/messages",
                status == 200 ? aiReply(QStringLiteral("Ada tidied the page."))
                              : FakeHttpServer::json(status, R"({"error":{"message":"boom"}})"));
        m_settings->setApiKey(key);
        GitFixture repo;
        repo.commitFile("a.txt", "one\n", "First");
        repo.write("page.txt", QByteArray(6000, 'p') + '\n');
        repo.write("deploy.key", privateKey);
        repo.write(".env.local", "TOKEN=ENV-SECRET\n");
        repo.git({"add", "-A"});
        repo.git({"commit", "-qm", "Tidy the \"main\" page"});
        CommitEntry entry = entryFor(repo, "HEAD");
        entry.authorName = author;
        auto* sheet = new ExplainSheet(m_context, entry, repo.path());
        QCOMPARE(sheet->titleText(),
                 author.isEmpty() ? QStringLiteral("What someone changed") : "What " + author + " changed");
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->state() != ExplainSheet::State::loading, TestSupport::gitWaitMs);
        QCOMPARE(sheet->shownText(), shown);
        if (key.trimmed().isEmpty()) {
            QVERIFY(m_ai.requests().isEmpty());
        } else {
            QCOMPARE(m_ai.requests().size(), 1);
            const QJsonObject body = m_ai.requests().first().json();
            QCOMPARE(body.value("system").toString(), ExplainSheet::systemPrompt());
            QCOMPARE(ExplainSheet::systemPrompt().size(), 289);
            QCOMPARE(body.value("max_tokens").toInt(), 256);
            const QString prompt = sentPrompt(m_ai.requests().first());
            const QString who = author.isEmpty() ? QStringLiteral("Someone") : author;
            QVERIFY(prompt.startsWith(who + " made this change: \"Tidy the \"main\" page\"\n\nHere's what they changed:\n"));
            QVERIFY(prompt.endsWith("\n\nExplain what " + who + " did in plain English."));
            const QString changes = prompt.section(QStringLiteral("Here's what they changed:\n"), 1)
                                        .section(QStringLiteral("\n\nExplain what "), 0, 0);
            QCOMPARE(changes.size(), 4000);
            QVERIFY(!prompt.contains("SECRET-KEY-BYTES"));
            QVERIFY(!prompt.contains("ENV-SECRET"));
        }
        delete sheet;
    }

    void explainLeavesFlaggedFilesOut()
    {
        // The flagged files come first in the patch, so their (withheld) headers fit in what is sent.
        const QString patch = QStringLiteral(
            "diff --git a/.env b/.env\nnew file mode 100644\n--- /dev/null\n+++ b/.env\n+TOKEN=ENV-SECRET\n"
            "diff --git a/id.key b/id.key\n--- /dev/null\n+++ b/id.key\n+-----BEGIN RSA PRIVATE KEY-----\n+SECRET\n"
            "diff --git a/ssh/deploy_key b/ssh/deploy_key\n--- /dev/null\n+++ b/ssh/deploy_key\n"
            "+-----BEGIN OPENSSH PRIVATE KEY-----\n+SECRET\n"
            "diff --git a/deploy_key.txt b/deploy_key.txt\n--- /dev/null\n+++ b/deploy_key.txt\n+Server key:\n"
            "+-----BEGIN OPENSSH PRIVATE KEY-----\n+SECRET\n"
            "diff --git a/notes.key b/notes.key\n--- /dev/null\n+++ b/notes.key\n+just notes\n"
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-one\n+two\n");
        const QString sent = GitService::withholdPrivateFiles(patch);
        QCOMPARE(sent, QStringLiteral("diff --git a/.env b/.env\n(contents not sent)\n"
                                      "diff --git a/id.key b/id.key\n(contents not sent)\n"
                                      "diff --git a/ssh/deploy_key b/ssh/deploy_key\n(contents not sent)\n"
                                      "diff --git a/deploy_key.txt b/deploy_key.txt\n(contents not sent)\n"
                                      "diff --git a/notes.key b/notes.key\n--- /dev/null\n+++ b/notes.key\n+just notes\n"
                                      "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-one\n+two\n"));
        QCOMPARE(GitService::withholdPrivateFiles(QString()), QString());
    }
};

VK_WIDGET_TEST_MAIN(SnapshotSheetsTest)
#include "test_snapshotsheets.moc"
