// The open suggested changes on the project screen, read from the GitHub REST fake: the card and its rows, the
// "Suggest a change" link, and the sheet a row opens, which takes a declined change off the list.
#include "support/WidgetTestMain.h"
#include "ScreenFixture.h"

#include "design/Alert.h"
#include "design/AvatarView.h"
#include "design/StyledButton.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "screens/project/ProjectBanners.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/project/SuggestedChangesView.h"
#include "sheets/review/SuggestedChangeDetailSheet.h"
#include "support/GitHubFake.h"
#include "support/GitFixture.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Shows the project screen over a git fixture repository and feeds it pull requests from a fake
// GitHub host, whose replies are registered by method and path. Small helpers build pages of JSON
// for the list address, which ends where the page number is appended. A test sets its replies and
// sign-in, shows the screen, then waits for the view's list and its rows to follow. Swapping the
// list reply midway plays a change on the host, so the swap has to come before the action that
// triggers the next read.
const QByteArray kList = "/repos/sam/garden/pulls?state=open&sort=updated&direction=desc&per_page=100&page=";

// Builds the JSON for one open change; number 7 gets the branch kim/change-7. The creation time
// lies 120 seconds back, which the byline test expects to read as "2 min. ago".
QJsonObject pullRequest(int number, const QString& title)
{
    return {{"number", number},
            {"title", title},
            {"user", QJsonObject{{"login", "kim"}}},
            {"head", QJsonObject{{"ref", QStringLiteral("kim/change-%1").arg(number)}}},
            {"base", QJsonObject{{"ref", "main"}}},
            {"state", "open"},
            {"created_at", QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate)}};
}

// Numbers run upward from the first one given: page(101, 1) holds just change 101. A count of 0
// gives an empty array, which is how the host answers when nothing is open.
FakeHttpServer::Reply page(int from, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(pullRequest(from + i, QStringLiteral("Change %1").arg(from + i)));
    return FakeHttpServer::json(200, QJsonDocument(list).toJson());
}

// Looks the card up afresh through the banners on every call, so the screen must already have been
// shown. The view keeps ownership of the result.
SuggestedChangesView* listOf(Screen& screen)
{
    return screen.view->findChild<ProjectBanners*>()->suggestedChanges();
}

} // namespace

class SuggestedChangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_api.setUp(); }

    // Qt Test runs this before every test function and every data row, so request counts start
    // over for each of them.
    void init() { m_api.reset(); }

    // Every page is read; the card counts them in the host's order, and offers a new one only on a side branch.
    void listing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("heading");
        // The heading of this row is not compared, since the test returns early when there is no
        // card.
        QTest::newRow("none") << 0 << "idea/menu" << "";
        QTest::newRow("one") << 1 << "main" << "1 suggested change";
        // 101 is one more than a page of 100 can hold, which forces a second request.
        QTest::newRow("two pages") << 101 << "idea/menu" << "101 suggested changes";
    }

    void listing()
    {
        QFETCH(int, count);
        QFETCH(QString, branch);
        QFETCH(QString, heading);
        // With a count of 101, the first page holds 1 to 100 and the second holds 101. With a
        // count of 1, min gives 1 and max turns -99 into 0, so the second page is empty.
        m_api.on("GET", kList + "1", page(1, std::min(count, 100)));
        m_api.on("GET", kList + "2", page(101, std::max(count - 100, 0)));
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        if (branch != QLatin1String("main"))
            repo.switchToNew(branch);
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"));
        connect(screen);
        screen.show();
        // A full page leads to another request and a shorter one ends the reading. For a count of
        // 0 this wait also matters because the view's list is empty from the start and would match
        // before anything was read.
        QTRY_COMPARE_WITH_TIMEOUT(m_api.requests().size(), count > 99 ? 2 : 1, TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->pullRequests().size(), count, TestSupport::gitWaitMs);
        SuggestedChangesView* list = listOf(screen);
        ProjectBanners* banners = screen.view->findChild<ProjectBanners*>();
        QCOMPARE(list->isVisibleTo(screen.view.get()), count > 0);
        // The banner's own link stands in while there is no card; once changes are listed, the
        // card carries the link instead.
        QCOMPARE(banners->isSuggestChangeShown(), count == 0 && branch != QLatin1String("main"));
        if (count == 0)
            return;
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("changeCount"))->text(), heading);
        const QList<SuggestedChangeRow*> rows = list->rows();
        QCOMPARE(rows.size(), count);
        QCOMPARE(rows.first()->change().number, 1);
        QCOMPARE(rows.last()->change().number, count);
        QCOMPARE(rows.first()->findChild<TokenLabel*>(QStringLiteral("byline"))->text(),
                 QStringLiteral("from @kim \u00B7 2 min. ago"));
        QVERIFY(rows.first()->findChild<AvatarView*>()->hasPlaceholderSymbol());
        QCOMPARE(rows.first()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(list->isSuggestLinkShown(), branch != QLatin1String("main"));
    }

    // A row opens the change's sheet; closing it leaves the list, declining takes the change off it.
    void rowOpensTheChange()
    {
        m_api.on("GET", kList + "1", page(7, 1));
        m_api.on("GET", "/repos/sam/garden/pulls/7/files?per_page=100&page=1", FakeHttpServer::json(200, "[]"));
        m_api.on("PATCH", "/repos/sam/garden/pulls/7", FakeHttpServer::json(200, "{}"));
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        repo.switchToNew(QStringLiteral("idea/menu"));
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"));
        connect(screen);
        screen.show();
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->pullRequests().size(), 1, TestSupport::gitWaitMs);
        // Kept to show later that closing the sheet leaves the very same row widget in place.
        SuggestedChangeRow* row = listOf(screen)->rows().first();

        // The first round closes the sheet with Escape, the second declines the change.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(listOf(screen)->rows().first(), Qt::LeftButton);
            auto* sheet = qobject_cast<SuggestedChangeDetailSheet*>(screen.view->openSheet(ProjectSheet::suggestedChange));
            QVERIFY(sheet);
            QCOMPARE(sheet->change().number, 7);
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingFiles(), TestSupport::gitWaitMs); // read afresh each time
            // Opening the same change twice costs two file requests, so no earlier answer is
            // reused.
            QTRY_COMPARE_WITH_TIMEOUT(filesRequests(), round + 1, TestSupport::gitWaitMs);
            if (round == 0) {
                QTest::keyClick(sheet, Qt::Key_Escape);
                QTRY_VERIFY_WITH_TIMEOUT(!screen.view->openSheet(ProjectSheet::suggestedChange),
                                         TestSupport::gitWaitMs);
                QCOMPARE(screen.view->pullRequests().size(), 1);
                QCOMPARE(listOf(screen)->rows().first(), row);
                continue;
            }
            Alert* box = sheet->confirmDecline();
            // This reply must be in place before the click, or the read that follows the decline
            // would bring change 7 back.
            m_api.on("GET", kList + "1", page(7, 0)); // declined, the host lists it no more
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Decline"))
                    b->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->pullRequests().isEmpty(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.view->openSheet(ProjectSheet::suggestedChange), TestSupport::gitWaitMs);
        QVERIFY(!listOf(screen)->isVisibleTo(screen.view.get()));
        // With the card gone on idea/menu, the offer to suggest a change moves back to the banner.
        QVERIFY(screen.view->findChild<ProjectBanners*>()->isSuggestChangeShown());
    }

    // The list is read again when the cloud may have changed: after a change was acted on, when the person comes
    // back from another program, and when teammates' copies are checked. A teammate's new suggestion then shows.
    void listIsReadAgain_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("declined") << "declined";
        QTest::newRow("back from another program") << "activated";
        QTest::newRow("teammates checked") << "teammates";
    }

    void listIsReadAgain()
    {
        QFETCH(QString, when);
        m_api.on("GET", kList + "1", page(7, 1));
        m_api.on("GET", "/repos/sam/garden/pulls/7/files?per_page=100&page=1", FakeHttpServer::json(200, "[]"));
        m_api.on("PATCH", "/repos/sam/garden/pulls/7", FakeHttpServer::json(200, "{}"));
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"));
        connect(screen);
        screen.show();
        // The first read must have landed before the reply is swapped, or it could pick up the new
        // list and prove nothing about a second read.
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->pullRequests().size(), 1, TestSupport::gitWaitMs);

        const bool declined = when == QLatin1String("declined");
        // Declining removes change 7, so the host then lists 8 and 9; otherwise 7 stays and 8
        // joins it.
        m_api.on("GET", kList + "1", page(declined ? 8 : 7, 2)); // a teammate suggested one more
        if (declined) {
            QTest::mouseClick(listOf(screen)->rows().first(), Qt::LeftButton);
            auto* sheet = qobject_cast<SuggestedChangeDetailSheet*>(screen.view->openSheet(ProjectSheet::suggestedChange));
            QVERIFY(sheet);
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingFiles(), TestSupport::gitWaitMs);
            for (QAbstractButton* b : sheet->confirmDecline()->buttons())
                if (b->text() == QStringLiteral("Decline"))
                    b->click();
        } else if (when == QLatin1String("activated")) {
            // Leaving and coming back is played by emitting the signals by hand; this does not
            // alter what applicationState() returns.
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        } else {
            Q_EMIT screen.view->findChild<ProjectHeaderView*>()->refreshTeammatesRequested();
        }
        const QList<int> expected = declined ? QList<int>{8, 9} : QList<int>{7, 8};
        // The wait below calls this again on each try, so it sees the view's current list.
        // Comparing numbers rather than sizes also shows that a declined change was replaced.
        const auto numbers = [&] {
            QList<int> list;
            for (const PullRequest& change : screen.view->pullRequests())
                list << change.number;
            return list;
        };
        QTRY_COMPARE_WITH_TIMEOUT(numbers(), expected, TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(listOf(screen)->rows().size(), 2, TestSupport::gitWaitMs);
    }

    // Shown before the keyring answered (a project opened at start), the screen reads the list once the token the
    // keyring holds arrives.
    void listReadOnceTheTokenArrives()
    {
        m_api.on("GET", kList + "1", page(7, 1));
        {
            // A separate settings object stores the account first. Its block ends only after the
            // secrets are written, so the screen's own settings can find them.
            AppSettings stored;
            QVERIFY(QCoro::waitFor(stored.whenLoaded(20s)));
            stored.setGithubToken(QStringLiteral("gh-token"));
            stored.setGithubUsername(QStringLiteral("sam"));
            QCoro::waitFor(stored.whenSecretsWritten());
        }
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        // Reading the secrets is put off until asked for, so the screen appears while still signed
        // out. That is why connect() is not called here.
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/sam/garden.git"),
                      AppSettings::SecretsRead::whenAsked);
        screen.show();
        QVERIFY(!screen.settings()->isGitHubConnected());
        screen.settings()->readSecrets();
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->pullRequests().size(), 1, TestSupport::gitWaitMs);
        // init() resets only the fake host, so the stored token is cleared here and the write
        // awaited, keeping it from later tests.
        screen.settings()->setGithubToken(QString());
        QCoro::waitFor(screen.settings()->whenSecretsWritten());
    }

private:
    // Signs the screen in; called before show() so that the first read has an account. Within this
    // class the name hides QObject::connect, so a signal connection would need the qualified name.
    static void connect(Screen& screen)
    {
        screen.settings()->setGithubToken(QStringLiteral("gh-token"));
        screen.settings()->setGithubUsername(QStringLiteral("sam"));
    }
    // Counts the recorded requests whose path contains "/files", adding each true match as 1. The
    // total covers everything since the last reset, not just the latest sheet.
    int filesRequests() const
    {
        int n = 0;
        for (const auto& request : m_api.requests())
            n += request.path.contains("/files");
        return n;
    }

    GitHubFake m_api;
};

VK_WIDGET_TEST_MAIN(SuggestedChangesTest)
#include "test_suggestedchanges.moc"
