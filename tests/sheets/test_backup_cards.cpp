// The backup sheet's description, details, visibility and Bitbucket sections against a real repository, the AI
// fake and the GitHub fake: writing, editing and saving a README (never over one made meanwhile, committed
// alone), topic suggestions, and switching who can see the repository.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "support/GitHubFake.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/PlainButton.h"
#include "sheets/cloud/BackupBitbucketLink.h"
#include "sheets/cloud/BackupDetailsCard.h"
#include "sheets/cloud/BackupReadme.h"
#include "sheets/cloud/BackupReadmeCard.h"
#include "sheets/cloud/BackupVisibilityCard.h"
#include "sheets/cloud/CloudFormParts.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace {

const QByteArray kKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n";

QStringList headFiles(const GitFixture& repo)
{
    return repo.git({"diff-tree", "--no-commit-id", "-r", "--name-only", "HEAD"}).split(u'\n', Qt::SkipEmptyParts);
}

template <typename T>
T* child(QWidget* parent, const char* name)
{
    auto* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

class BackupCardsTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_ai;
    GitHubFake m_api;
    std::unique_ptr<GitFixture> m_repo;
    std::unique_ptr<AppObjects> m_objects;
    Project m_project;
    BackupStateModel m_model;

    AppContext& context() { return m_objects->context(); }
    const BackupState& state() const { return m_model.state(); }

private Q_SLOTS:
    void initTestCase() { m_api.setUp(&m_ai); }

    void init()
    {
        m_ai.reset();
        m_api.reset();
        m_model.update([](BackupState& s) { s = BackupState(); });
        m_objects = std::make_unique<AppObjects>();
        QVERIFY(QCoro::waitFor(context().settings->whenLoaded(std::chrono::seconds(20))));
        context().settings->setAiProvider(AIProvider::claude);
        context().settings->setApiKey(QStringLiteral("key-1"));
        context().settings->setGithubToken(QStringLiteral("tok-1"));
        m_repo = std::make_unique<GitFixture>();
        // The ignore file already holds the application's entries, so the store makes no snapshot of its own.
        m_repo->write(".gitignore", ".vimbokelve.json\n.omc/\n.claude/\n");
        m_repo->write("index.html", "<p>hi</p>");
        m_repo->commit("Start the site");
        m_project = watchedProject(context(), *m_repo);
        m_project.remoteURL = QStringLiteral("https://github.com/ann/site.git");
    }

    void cleanup()
    {
        QCoro::waitFor(context().folderWatcher->pauseAndWait());
        context().folderWatcher->stopWatching();
        m_objects.reset();
        m_repo.reset();
    }

    void readmeIsWrittenEditedAndCommittedAlone()
    {
        m_ai.on("POST", "/v1/messages", aiReply("# Site\n\nA small site."));
        BackupReadmeCard card(context(), m_project, &m_model);
        card.show();
        QVERIFY(BackupReadme::shouldOffer(context().settings, m_project, state()));
        QCOMPARE(child<TokenLabel>(&card, "readmeSentence")->text(),
                 QString::fromUtf16(u"When people visit your project on GitHub, this is the first thing they’ll see."));
        QTest::mouseClick(child<StyledButton>(&card, "generateButton"), Qt::LeftButton);
        QVERIFY(state().isGeneratingReadme);
        QVERIFY(child<QWidget>(&card, "generatingRow")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeGenerated, TestSupport::gitWaitMs);
        auto* editor = child<QPlainTextEdit>(&card, "readmeEditor");
        QCOMPARE(editor->toPlainText(), QStringLiteral("# Site\n\nA small site."));
        QVERIFY(sentPrompt(m_ai.requests().last()).contains("Start the site"));

        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "Made by Ann.");
        QCOMPARE(state().readmeContent, QStringLiteral("# Site\n\nA small site.\nMade by Ann."));
        // Work staged by hand stays out of the description's snapshot.
        m_repo->write("draft.txt", "draft");
        m_repo->git({"add", "draft.txt"});
        const QString before = m_repo->head();
        QTest::mouseClick(child<StyledButton>(&card, "saveReadmeButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeSaved, TestSupport::gitWaitMs);
        QCOMPARE(m_repo->read("README.md"), QByteArray("# Site\n\nA small site.\nMade by Ann."));
        QCOMPARE(m_repo->git({"log", "-1", "--format=%s"}), QStringLiteral("Add project description"));
        QCOMPARE(m_repo->git({"rev-parse", "HEAD~1"}), before);
        QCOMPARE(headFiles(*m_repo), QStringList{"README.md"});
        QCOMPARE(m_repo->git({"diff", "--cached", "--name-only"}), QStringLiteral("draft.txt"));
        QVERIFY(!BackupReadme::shouldOffer(context().settings, m_project, state()));
    }

    void readmeMadeMeanwhileIsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("README.md") << "README.md";
        QTest::newRow("README.txt") << "README.txt";
        QTest::newRow("readme.md") << "readme.md";
    }

    void readmeMadeMeanwhileIsKept()
    {
        QFETCH(QString, name);
        m_ai.on("POST", "/v1/messages", aiReply("# From the AI"));
        BackupReadmeCard card(context(), m_project, &m_model);
        card.generate();
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeGenerated, TestSupport::gitWaitMs);
        m_repo->write(name, "my own words");
        const QString head = m_repo->head();
        QVERIFY(!QCoro::waitFor(BackupReadme::save(m_project, &m_model)));
        QCOMPARE(m_repo->read(name), QByteArray("my own words"));
        QCOMPARE(m_repo->head(), head);
        QVERIFY(!state().readmeSaved);
        QCOMPARE(state().readmeError.value_or(QString()),
                 QString::fromUtf16(u"Couldn’t save the description. A README is already in the project folder, so "
                                    u"it was left as it is."));
    }

    void typingDuringRegenerateKeepsTheText()
    {
        m_ai.on("POST", "/v1/messages", aiReply("First answer"));
        BackupReadmeCard card(context(), m_project, &m_model);
        card.show();
        card.generate();
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeGenerated, TestSupport::gitWaitMs);
        m_ai.on("POST", "/v1/messages", aiReply("Second answer"));
        QTest::mouseClick(child<PlainButton>(&card, "regenerateButton"), Qt::LeftButton);
        QVERIFY(!child<PlainButton>(&card, "regenerateButton")->isEnabled());
        QTest::keyClicks(child<QPlainTextEdit>(&card, "readmeEditor"), "!");
        const int sent = int(m_ai.requests().size());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isGeneratingReadme, TestSupport::gitWaitMs);
        QCOMPARE(m_ai.requests().size(), sent + 1);
        QCOMPARE(state().readmeContent, QStringLiteral("!First answer"));
        QVERIFY(child<PlainButton>(&card, "regenerateButton")->isEnabled());
    }

    void failedGenerationOffersTryAgain()
    {
        m_ai.on("POST", "/v1/messages", FakeHttpServer::json(401, "{\"error\":{\"message\":\"bad key\"}}"));
        BackupReadmeCard card(context(), m_project, &m_model);
        card.show();
        card.generate();
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeError.has_value(), TestSupport::gitWaitMs);
        QVERIFY(!state().readmeGenerated);
        QCOMPARE(child<ErrorLine>(&card, "readmeError")->text(),
                 QString::fromUtf16(u"Your AI key doesn’t seem to be working. Check it in Settings → AI."));
        QVERIFY(child<PlainButton>(&card, "tryAgainButton")->isVisible());
        QVERIFY(!child<StyledButton>(&card, "generateButton")->isVisible());

        // An empty answer still opens the editor, with nothing to save.
        m_ai.on("POST", "/v1/messages", aiReply("  "));
        QTest::mouseClick(child<PlainButton>(&card, "tryAgainButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(state().readmeGenerated, TestSupport::gitWaitMs);
        QVERIFY(!state().readmeError);
        QVERIFY(child<QPlainTextEdit>(&card, "readmeEditor")->isVisible());
        QVERIFY(!child<StyledButton>(&card, "saveReadmeButton")->isEnabled());
    }

    void skipHidesTheOffer()
    {
        BackupReadmeCard card(context(), m_project, &m_model);
        QTest::mouseClick(child<PlainButton>(&card, "skipButton"), Qt::LeftButton);
        QVERIFY(state().readmeSkipped);
        QVERIFY(!BackupReadme::shouldOffer(context().settings, m_project, state()));
        context().settings->setApiKey(QStringLiteral("   "));
        QVERIFY(!BackupReadme::shouldOffer(context().settings, m_project, BackupState()));
    }

    void hostWord_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("word");
        QTest::newRow("not shared") << QString() << "the cloud";
        QTest::newRow("bitbucket") << "https://bitbucket.org/team/site.git" << "Bitbucket";
        QTest::newRow("another host") << "https://example.com/ann/site.git" << "the cloud";
    }

    void hostWord()
    {
        QFETCH(QString, remote);
        QFETCH(QString, word);
        m_project.remoteURL = remote.isEmpty() ? std::nullopt : std::optional<QString>(remote);
        QCOMPARE(BackupReadme::hostWord(m_project), word);
    }

    void detailsAndSuggestedTopics()
    {
        m_ai.on("POST", "/v1/messages", aiReply("Game, Puzzle, Web-App.\n"));
        m_project.remoteURL.reset();
        BackupDetailsCard card(context(), m_project, &m_model);
        card.show();
        QTest::keyClicks(child<DetailField>(&card, "descriptionField")->edit(), "A tiny game");
        QTest::keyClicks(child<DetailField>(&card, "topicsField")->edit(), "web ");
        QCOMPARE(state().firstBackupDescription, QStringLiteral("A tiny game"));
        QTest::mouseClick(child<PlainButton>(&card, "suggestButton"), Qt::LeftButton);
        QVERIFY(state().isSuggestingTopics);
        QVERIFY(!child<PlainButton>(&card, "suggestButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isSuggestingTopics, TestSupport::gitWaitMs);
        QCOMPARE(state().firstBackupTopics, QStringLiteral("web , game, puzzle, web-app"));
        QCOMPARE(child<DetailField>(&card, "topicsField")->text(), state().firstBackupTopics);
        QCOMPARE(m_ai.requests().last().json().value("max_tokens").toInt(), 128);

        m_ai.on("POST", "/v1/messages", FakeHttpServer::json(500, "{}"));
        card.suggestTopics();
        QTRY_VERIFY_WITH_TIMEOUT(state().topicsError.has_value(), TestSupport::gitWaitMs);
        QCOMPARE(state().firstBackupTopics, QStringLiteral("web , game, puzzle, web-app"));
        QVERIFY(child<ErrorLine>(&card, "topicsError")->isVisible());

        context().settings->setApiKey(QString());
        QVERIFY(!child<PlainButton>(&card, "suggestButton")->isVisibleTo(&card));
    }

    void makingPublicAsksAndNamesFlaggedFiles()
    {
        m_repo->write("keys/deploy.pem", kKey);
        m_repo->commit("Add deploy key");
        m_api.on("PATCH", "/repos/ann/site", FakeHttpServer::json(200, "{}"));
        m_model.update([](BackupState& s) { s.visibilityLoaded = true; });
        BackupVisibilityCard card(context(), m_project, &m_model);
        card.show();
        QCOMPARE(child<TokenLabel>(&card, "visibilitySentence")->text(),
                 QStringLiteral("Only you can see what you share."));

        // "Only you" while private does nothing.
        QTest::mouseClick(child<VisibilityOption>(&card, "onlyYouOption"), Qt::LeftButton);
        QTest::mouseClick(child<VisibilityOption>(&card, "anyoneOption"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(card.findChild<Alert*>("makePublicConfirm"), TestSupport::gitWaitMs);
        auto* alert = card.findChild<Alert*>("makePublicConfirm");
        QVERIFY(state().showMakePublicConfirm);
        QCOMPARE(alert->text(), QStringLiteral("Make your project public?"));
        QVERIFY(alert->informativeText().startsWith(
            "Anyone on the internet will be able to view your project files. You can make it private again any time."));
        QVERIFY(alert->informativeText().contains(QString::fromUtf16(u"\n• keys/deploy.pem")));
        QVERIFY(m_api.requests().isEmpty());

        alert->buttons().at(1)->click(); // "Make Public"
        QVERIFY(!state().showMakePublicConfirm);
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTogglingVisibility, TestSupport::gitWaitMs);
        QVERIFY(!state().isRepoPrivate);
        QCOMPARE(m_api.requests().size(), 1);
        QCOMPARE(m_api.requests().last().json(), (QJsonObject{{"private", false}}));
        QCOMPARE(m_api.requests().last().header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(child<VisibilityOption>(&card, "anyoneOption")->isChosen());

        // Back to private: no question.
        QTest::mouseClick(child<VisibilityOption>(&card, "onlyYouOption"), Qt::LeftButton);
        QVERIFY(state().isTogglingVisibility);
        QVERIFY(!child<VisibilityOption>(&card, "anyoneOption")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!state().isTogglingVisibility, TestSupport::gitWaitMs);
        QVERIFY(state().isRepoPrivate);
        QCOMPARE(m_api.requests().last().json(), (QJsonObject{{"private", true}}));
    }

    void cancelledOrRefusedChangeKeepsPrivate()
    {
        m_api.on("PATCH", "/repos/ann/site", FakeHttpServer::json(403, "{}"));
        BackupVisibilityCard card(context(), m_project, &m_model);
        card.show();
        card.chooseAnyone();
        QTRY_VERIFY_WITH_TIMEOUT(card.findChild<Alert*>("makePublicConfirm"), TestSupport::gitWaitMs);
        auto* alert = card.findChild<Alert*>("makePublicConfirm");
        QVERIFY(!alert->informativeText().contains(QString::fromUtf16(u"•")));
        alert->buttons().at(0)->click(); // "Cancel"
        QVERIFY(!state().showMakePublicConfirm);
        QVERIFY(state().isRepoPrivate);
        QVERIFY(m_api.requests().isEmpty());

        QCoro::waitFor(BackupVisibilityCard::setVisibility(m_project, "tok-1", false, &m_model));
        QVERIFY(state().isRepoPrivate);
        QCOMPARE(state().visibilityError.value_or(QString()),
                 QString::fromUtf16(u"VimboKelve doesn’t have permission to do that on GitHub. Check that your token "
                                    u"has the ‘repo’ scope."));
        QVERIFY(child<ErrorLine>(&card, "visibilityError")->isVisible());
        QVERIFY(child<VisibilityOption>(&card, "onlyYouOption")->isChosen());

        // An address that names no GitHub repository changes nothing at all.
        m_project.remoteURL = QStringLiteral("https://bitbucket.org/team/site.git");
        m_api.clearRequests();
        QCoro::waitFor(BackupVisibilityCard::setVisibility(m_project, "tok-1", false, &m_model));
        QVERIFY(m_api.requests().isEmpty());
        QVERIFY(!state().isTogglingVisibility);
    }

    void bitbucketLinkAsksForTheConnectSheet()
    {
        m_project.remoteURL.reset();
        BackupBitbucketLink link(context(), m_project, &m_model);
        QSignalSpy requested(&link, &BackupBitbucketLink::connectRequested);
        QCOMPARE(child<TokenLabel>(&link, "bitbucketSentence")->text(),
                 QString::fromUtf16(u"Already have a repo waiting on Bitbucket? Skip the GitHub setup above and back "
                                    u"“Site” up there instead."));
        QTest::mouseClick(child<StyledButton>(&link, "connectBitbucketButton"), Qt::LeftButton);
        QCOMPARE(requested.size(), 1);
        QVERIFY(state().showConnectBitbucketRepo);
    }
};

VK_WIDGET_TEST_MAIN(BackupCardsTest)
#include "test_backup_cards.moc"
