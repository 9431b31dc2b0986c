// What the AI is told about a project for its README and topics: the parts cut by user-perceived characters,
// files the private-key scan flags left out, the answers cleaned and added to typed topics.
#include "platform/Endpoints.h"
#include "services/ProjectSummary.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
const QString kMarker = QStringLiteral("\n\n[...diff truncated for length]");
const QString kThumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); // one character, four code units

FakeHttpServer::Reply answer(const QString& text)
{
    const QJsonObject part{{"type", "text"}, {"text", text}};
    return FakeHttpServer::json(200, QJsonDocument(QJsonObject{{"content", QJsonArray{part}}}).toJson());
}
}

class ProjectSummaryTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_ai;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("anthropicApiBase"), m_ai.baseUrl());
    }

    void init()
    {
        m_ai.clearRoutes();
        m_ai.clearRequests();
    }

    void partsAreCutAtTheirLimits_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sentFiles");
        QTest::addColumn<QString>("sentMessages");
        const QString files4000(4000, u'f');
        const QString message2000(2000, u'm');
        QTest::newRow("at the limits") << files4000 << message2000 << files4000 << message2000;
        QTest::newRow("one over") << files4000 + u'x' << message2000 + u'y' << files4000 + kMarker
                                   << message2000 + kMarker;
        // Counted in characters as people see them, never split inside one.
        QTest::newRow("combined characters") << kThumb.repeated(4001) << kThumb.repeated(2000)
                                             << kThumb.repeated(4000) + kMarker << kThumb.repeated(2000);
    }

    void partsAreCutAtTheirLimits()
    {
        QFETCH(QString, files);
        QFETCH(QString, message);
        QFETCH(QString, sentFiles);
        QFETCH(QString, sentMessages);
        QCOMPARE(ProjectSummary::requestText("Site", files, {message}, 4000, 2000, "\n\nEnd."),
                 "Project name: Site\n\nFiles in the project:\n" + sentFiles + "\n\nRecent commit messages:\n"
                     + sentMessages + "\n\nEnd.");
    }

    void readmeRequest()
    {
        GitFixture repo;
        repo.write("index.html", "<p>hi</p>");
        repo.write("deploy.pem", "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n");
        repo.write("notes/plan.md", "plan");
        repo.commit("Start");
        m_ai.on("POST", "/v1/messages", answer("# Site\n\nA site."));
        QStringList messages;
        for (int i = 12; i >= 1; --i)
            messages << QStringLiteral("Change %1").arg(i);
        const ProjectSummary::Source source{repo.path(), "Site", messages, AIProvider::claude, "key-1"};

        const auto readme = runTask(ProjectSummary::writeReadme(source));
        QCOMPARE(readme.value.value_or(QString()), QStringLiteral("# Site\n\nA site."));
        const QJsonObject body = m_ai.requests().last().json();
        QCOMPARE(body.value("max_tokens").toInt(), 512);
        QCOMPARE(body.value("system").toString(), ProjectSummary::readmeSystemText);
        QCOMPARE(ProjectSummary::readmeSystemText.size(), 522);
        // The key file is never named to the AI; only the ten newest messages go.
        QStringList newest = messages.mid(0, 10);
        QCOMPARE(body.value("messages").toArray().at(0).toObject().value("content").toString(),
                 "Project name: Site\n\nFiles in the project:\nindex.html\nnotes/plan.md\n\nRecent commit messages:\n"
                     + newest.join(u'\n') + "\n\nGenerate a README.md for this project.");
    }

    void topicsRequest()
    {
        GitFixture repo;
        repo.commitFile("app.py", "print(1)", "Start");
        m_ai.on("POST", "/v1/messages", answer("  Game, Puzzle, Web-App.\n"));
        const ProjectSummary::Source source{repo.path(), "Game", {}, AIProvider::claude, "key-1"};
        const auto topics = runTask(ProjectSummary::suggestTopics(source));
        QCOMPARE(topics.value.value_or(QString()), QStringLiteral("game, puzzle, web-app"));
        const QJsonObject body = m_ai.requests().last().json();
        QCOMPARE(body.value("max_tokens").toInt(), 128);
        QCOMPARE(ProjectSummary::topicsSystemText.size(), 485);
        QCOMPARE(body.value("messages").toArray().at(0).toObject().value("content").toString(),
                 QStringLiteral("Project name: Game\n\nFiles in the project:\napp.py\n\nRecent commit messages:\n"
                                "\n\nSuggest GitHub topics for this project."));
    }

    void suggestionsJoinTypedTopics_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed text kept as typed") << "web " << "Game, Puzzle, Web-App.\n" << "web , game, puzzle, web-app";
        QTest::newRow("blank typed text replaced") << "   " << "Game, Puzzle, Web-App." << "game, puzzle, web-app";
        QTest::newRow("empty answer still adds the separator") << "web" << " . " << "web, ";
        QTest::newRow("full stops at both ends") << "" << "..Web, Photos.." << "web, photos";
    }

    void suggestionsJoinTypedTopics()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QCOMPARE(ProjectSummary::withSuggestedTopics(typed, ProjectSummary::cleanTopics(answer)), result);
    }
};

QTEST_GUILESS_MAIN(ProjectSummaryTest)
#include "test_projectsummary.moc"
