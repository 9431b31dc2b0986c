// After a snapshot: the feedback card of the completion view (the mail link captured through the desktop
// services' handler) and the nudge towards the next naming level that the kelve-it sheet shows when it finishes.
#include "support/WidgetTestMain.h"
#include "SnapshotBench.h"
#include "design/Motion.h"
#include "design/SheetParts.h"
#include "projects/AppEvents.h"
#include "sheets/snapshot/FeedbackPrompt.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"
#include "support/TestEnv.h"
#include "support/UrlCatcher.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QUrlQuery>

Q_DECLARE_METATYPE(NamingStyle)

namespace {

// Searches all descendants by object name, so names used in the data rows, such as "sendFeedback",
// must match the widgets' object names exactly.
QAbstractButton* button(QWidget* parent, const char* name)
{
    return parent->findChild<QAbstractButton*>(QLatin1String(name));
}

// The settings as the next start of the application reads them.
struct Restarted {
    AppSettings settings;
    // Waits up to 20 seconds for the settings to load. QVERIFY returns from the function around
    // it, here the lambda, so a failed load is recorded as a test failure while the object is
    // still constructed and the caller goes on.
    Restarted() { [&] { QVERIFY(QCoro::waitFor(settings.whenLoaded(std::chrono::seconds(20)))); }(); }
};

} // namespace

// Each test seeds the bench's settings, lets kelved() bring the sheet to its completion view, then
// acts on it as a person would. The seeded count is one below the snapshot being tested, because
// kelved() makes one more: 24 leads to "You've kelved 25 times!". The settings have to be seeded
// before that call, since the card and the nudge depend on them. The mail catcher is shared by all
// tests of the class.
class FeedbackAndNudgeTest : public QObject {
    Q_OBJECT
    UrlCatcher m_mails{{QStringLiteral("mailto")}};

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // The tests check visibility right after a click, without waiting for an animation, so
        // reduced motion is forced for the whole run.
        Motion::setReduceMotionOverride(true);
    }
    // Runs before every data row. Without it the mail caught in the "send feedback" row would
    // still be counted in "maybe later", which expects none.
    void init() { m_mails.urls.clear(); }

    // The card shows in the completion view after the fourth snapshot only, and not once it has been answered.
    void feedbackCard_data()
    {
        // The count before the bench's snapshot: 3 makes it the fourth, the one that shows the
        // card, and 4 makes it the fifth, which no longer does.
        QTest::addColumn<qint64>("before");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first snapshot") << qint64(0) << false << false;
        QTest::newRow("third snapshot") << qint64(2) << false << false;
        QTest::newRow("fourth snapshot") << qint64(3) << false << true;
        QTest::newRow("fifth snapshot") << qint64(4) << false << false;
        QTest::newRow("fourth, answered before") << qint64(3) << true << false;
    }
    void feedbackCard()
    {
        QFETCH(qint64, before);
        QFETCH(bool, seen);
        QFETCH(bool, shown);
        SnapshotBench bench;
        bench.settings.setTotalKelveCount(before);
        bench.settings.setHasSeenFeedbackPrompt(seen);
        auto sheet = bench.kelved();
        // The card must exist in every row, shown or not; only its visibility differs.
        auto* card = sheet->findChild<FeedbackPrompt*>();
        QVERIFY(card);
        // Asks about visibility relative to the sheet, so the result does not depend on whether
        // the sheet's own window is on screen.
        QCOMPARE(card->isVisibleTo(sheet), shown);
    }

    // Either answer hides the card at once and is saved; only "Send Feedback" opens one new mail message. The
    // countdown goes on untouched.
    void feedbackAnswers_data()
    {
        // The object name of the button to click, passed to button() as it stands.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("mail");
        QTest::newRow("send feedback") << "sendFeedback" << true;
        QTest::newRow("maybe later") << "maybeLater" << false;
    }
    void feedbackAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, mail);
        SnapshotBench bench;
        bench.settings.setTotalKelveCount(3);
        auto sheet = bench.kelved();
        auto* card = sheet->findChild<FeedbackPrompt*>();
        QVERIFY(card->isVisibleTo(sheet));
        // Read before the click, to show afterwards that the answer neither stopped the countdown
        // nor used any of it up.
        const int remaining = sheet->countdownRemaining();

        button(card, answer.toLatin1().constData())->click();
        QVERIFY(!card->isVisibleTo(sheet));
        QVERIFY(bench.settings.hasSeenFeedbackPrompt());
        // The line above reads the settings in memory; this loads a second instance, which sees
        // the answer only if it was really saved.
        QVERIFY(Restarted().settings.hasSeenFeedbackPrompt());
        QVERIFY(sheet->isCountdownRunning());
        QCOMPARE(sheet->countdownRemaining(), remaining);
        QVERIFY(!sheet->hasFinished());

        QCOMPARE(m_mails.urls.size(), mail ? 1 : 0);
        // The remaining checks read the first caught link, and in this row the list is empty.
        if (!mail)
            return;
        const QUrl link = m_mails.urls.first();
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        // The values are compared fully decoded, so percent-encoded spaces and line breaks in the
        // link appear as plain characters.
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("VimboKelve Beta Feedback"));
        // Only the start of the body is fixed, up to the app's name; whatever follows is left
        // open. The two leading line breaks leave room above the system information.
        QVERIFY(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("\n\n--- System Info (helps us fix bugs faster) ---\nApp: VimboKelve ")));
    }

    // When the sheet finishes, the nudge shows at its milestones over the completion view; otherwise the sheet
    // closes at once.
    void nudgeAtMilestones_data()
    {
        QTest::addColumn<NamingStyle>("level");
        QTest::addColumn<qint64>("before");
        // Seeds whether the first nudge, the one from the friendly level, has already been
        // answered. The middle rows set it, as someone at that level would normally have come
        // through that nudge.
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("title"); // empty: no nudge
        QTest::addColumn<QString>("showMe");
        // 24 earlier snapshots and the bench's own make 25, the first milestone; the next row
        // stops at 24 and must stay quiet. For the middle level the same pair of rows sits at 50
        // and 49.
        QTest::newRow("friendly, 25th") << NamingStyle::vimbo << qint64(24) << false << false
                                        << "You've kelved 25 times!" << "Show me VimboKelve + Git terms";
        QTest::newRow("friendly, 24th") << NamingStyle::vimbo << qint64(23) << false << false << "" << "";
        QTest::newRow("friendly, answered") << NamingStyle::vimbo << qint64(30) << true << false << "" << "";
        QTest::newRow("friendly, nudges off") << NamingStyle::vimbo << qint64(30) << false << true << "" << "";
        QTest::newRow("middle, 50th") << NamingStyle::both << qint64(49) << true << false
                                      << "You've kelved 50 times!" << "Show me Git terms";
        QTest::newRow("middle, 49th") << NamingStyle::both << qint64(48) << true << false << "" << "";
        // The Git level is the last one, so there is nothing to nudge towards, even at the 81st
        // snapshot.
        QTest::newRow("git terms") << NamingStyle::git << qint64(80) << true << false << "" << "";
    }
    void nudgeAtMilestones()
    {
        QFETCH(NamingStyle, level);
        QFETCH(qint64, before);
        QFETCH(bool, answeredFirst);
        QFETCH(bool, disabled);
        QFETCH(QString, title);
        QFETCH(QString, showMe);
        SnapshotBench bench;
        bench.settings.setNamingStyle(level);
        bench.settings.setTotalKelveCount(before);
        bench.settings.setHasSeenGraduationNudge(answeredFirst);
        bench.settings.setTerminologyNudgesDisabled(disabled);
        auto sheet = bench.kelved();
        // The spy has to be in place before pressDone(), because the signal is expected by the
        // time that call returns. It must come exactly once, whether or not a nudge follows.
        QSignalSpy handedOn(sheet.data(), &KelveItSheet::snapshotHandedOn);
        sheet->pressDone();
        QCOMPARE(handedOn.size(), 1);
        if (title.isEmpty()) {
            // The sheet is deleted through the event loop, not inside pressDone(), so the test
            // keeps processing events until its guarded pointer turns null.
            QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
            return;
        }
        QVERIFY(sheet->showGraduationNudge());
        auto* nudge = sheet->findChild<TerminologyGraduationSheet*>();
        QVERIFY(nudge && nudge->isVisible());
        QCOMPARE(nudge->size(), QSize(380, 420));
        QCOMPARE(nudge->findChild<TokenLabel*>(QStringLiteral("title"))->text(), title);
        // The expected text comes from the sheet's own function for the level before the move, so
        // this checks which explanation is chosen, not its wording.
        QCOMPARE(nudge->findChild<TokenLabel*>(QStringLiteral("explainer"))->text(),
                 TerminologyGraduationSheet::explainerText(level));
        QCOMPARE(button(nudge, "showMe")->text(), showMe);
        QVERIFY(sheet->isVisible()); // the completion view stays under the nudge
    }

    // Each answer is recorded for the nudge on display and saved; "Show me" (or Return) moves to the next level
    // and opens the settings screen, "Not yet" (or Escape) keeps the level. The kelve-it sheet closes with it.
    void nudgeAnswers_data()
    {
        QTest::addColumn<NamingStyle>("level");
        QTest::addColumn<qint64>("before");
        QTest::addColumn<QString>("how");
        QTest::addColumn<NamingStyle>("after");
        // Unlike in the milestone table, these two flags are the expected state after the answer,
        // not the seeded one.
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<bool>("answeredSecond");
        QTest::newRow("first, show me") << NamingStyle::vimbo << qint64(24) << "showMe" << NamingStyle::both << true
                                        << false;
        QTest::newRow("first, Return") << NamingStyle::vimbo << qint64(24) << "Return" << NamingStyle::both << true
                                       << false;
        // The first flag is true here because it was seeded so; the answer itself sets only the
        // second one.
        QTest::newRow("second, show me") << NamingStyle::both << qint64(49) << "showMe" << NamingStyle::git << true
                                         << true;
        QTest::newRow("first, not yet") << NamingStyle::vimbo << qint64(24) << "notYet" << NamingStyle::vimbo << true
                                        << false;
        QTest::newRow("first, Escape") << NamingStyle::vimbo << qint64(24) << "Escape" << NamingStyle::vimbo << true
                                       << false;
        QTest::newRow("second, not yet") << NamingStyle::both << qint64(49) << "notYet" << NamingStyle::both << true
                                         << true;
    }
    void nudgeAnswers()
    {
        QFETCH(NamingStyle, level);
        QFETCH(qint64, before);
        QFETCH(QString, how);
        QFETCH(NamingStyle, after);
        QFETCH(bool, answeredFirst);
        QFETCH(bool, answeredSecond);
        SnapshotBench bench;
        bench.settings.setNamingStyle(level);
        bench.settings.setTotalKelveCount(before);
        // Gives false for the friendly level, whose first nudge is still to be answered, and true
        // for the middle level.
        bench.settings.setHasSeenGraduationNudge(level != NamingStyle::vimbo); // the first one was answered
        QSignalSpy settingsOpened(bench.context.events, &AppEvents::navigateToSettings);
        auto sheet = bench.kelved();
        sheet->pressDone();
        // A guarded pointer, because the nudge is deleted after the answer and the test later
        // waits for exactly that.
        QPointer<TerminologyGraduationSheet> nudge = sheet->findChild<TerminologyGraduationSheet*>();
        QVERIFY(nudge);
        // "Return" and "Escape" are sent as keys to the nudge; any other value is taken as the
        // object name of a button.
        if (how == "Return")
            QTest::keyClick(nudge, Qt::Key_Return);
        else if (how == "Escape")
            QTest::keyClick(nudge, Qt::Key_Escape);
        else
            button(nudge, how.toLatin1().constData())->click();

        // Checked straight after the answer, with no wait: the level and both flags must change
        // within the click or key press itself.
        QVERIFY(bench.settings.namingStyle() == after);
        QCOMPARE(bench.settings.hasSeenGraduationNudge(), answeredFirst);
        QCOMPARE(bench.settings.hasSeenGitGraduationNudge(), answeredSecond);
        const Restarted restarted;
        QVERIFY(restarted.settings.namingStyle() == after);
        QCOMPARE(restarted.settings.hasSeenGraduationNudge(), answeredFirst);
        QCOMPARE(restarted.settings.hasSeenGitGraduationNudge(), answeredSecond);
        QTRY_VERIFY_WITH_TIMEOUT(nudge.isNull(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        // Only accepting changes the level, so only then is the settings screen requested,
        // possibly a little later, hence the wait. For a refusal the count is read once the nudge
        // and the sheet are both gone.
        if (after != level)
            QTRY_COMPARE_WITH_TIMEOUT(settingsOpened.size(), 1, 5000);
        else
            QCOMPARE(settingsOpened.size(), 0);
    }
};

VK_WIDGET_TEST_MAIN(FeedbackAndNudgeTest)
#include "test_feedback_and_nudge.moc"
