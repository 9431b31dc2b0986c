/*
 * Drives a paged welcome sheet and a glossary list with simulated clicks, keys and show/hide
 * calls, then reads the widgets back through their accessors. The welcome cases set the onboarding
 * flag themselves before opening a sheet, and build a second AppSettings afterwards to see what
 * was really stored. The glossary cases each build their own view or single row, and compare it
 * with the fixed entry list or with font metrics. Effects that need the event loop, such as the
 * sheet's deletion and the rows' entry, are polled for; the rest must hold as soon as the call
 * returns.
 */
#include "support/WidgetTestMain.h"
#include "ScreenTesting.h"
#include "support/TestEnv.h"

#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "screens/dashboard/GlossaryView.h"
#include "screens/dashboard/StaggeredEntry.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "design/TokenLabel.h"

#include <QPointer>
#include <tuple>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Searches the page the sheet holds at the time of the call, so call it again after each page
// turn. That page must contain a label named "welcomeTitle", since the result of findChild is
// dereferenced directly.
QString shownTitle(const WelcomeSheet& sheet)
{
    return sheet.pageView()->findChild<QLabel*>(QStringLiteral("welcomeTitle"))->text();
}
} // namespace

// The welcome tour and the glossary screen.
class WelcomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ScreenTesting::prepareProcess(); }
    void init() { ScreenTesting::failOnWarnings(); }

    // Paging: the logo, Back only after the first page, the counter, the dots, "Get started" on the last page.
    void paging()
    {
        AppSettings settings;
        settings.setHasSeenOnboarding(false);
        // Allocated on the heap and not deleted here: the sheet destroys itself once the tour is
        // finished, which the QPointer shows by becoming null.
        auto* sheet = new WelcomeSheet(&settings);
        QPointer<WelcomeSheet> guard(sheet);
        sheet->open();
        QCOMPARE(sheet->size(), QSize(540, 520));
        QVERIFY(sheet->pageView()->findChild<QWidget*>(QStringLiteral("welcomeLogo")) != nullptr);
        QVERIFY(sheet->backButton()->isHidden());
        QCOMPARE(sheet->counterText(), QStringLiteral("1 of 4"));
        QCOMPARE(sheet->forwardButton()->text(), QStringLiteral("Next"));
        // The current page's dot is 24 wide and the others 8, so the place of the 24 matches
        // currentPage(): first here, second after one "Next".
        QCOMPARE(sheet->dotWidths(), (QList<qreal>{24, 8, 8, 8}));
        QCOMPARE(shownTitle(*sheet), QStringLiteral("Welcome to VimboKelve"));

        QTest::mouseClick(sheet->forwardButton(), Qt::LeftButton);
        QCOMPARE(sheet->currentPage(), 1);
        QVERIFY(!sheet->backButton()->isHidden());
        QVERIFY(sheet->pageView()->findChild<QWidget*>(QStringLiteral("welcomeLogo")) == nullptr);
        QCOMPARE(shownTitle(*sheet), QStringLiteral("Kelve your work"));
        QCOMPARE(sheet->dotWidths(), (QList<qreal>{8, 24, 8, 8}));
        QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
        QCOMPARE(sheet->currentPage(), 0);
        QVERIFY(sheet->backButton()->isHidden());
        QCOMPARE(sheet->dotWidths(), (QList<qreal>{24, 8, 8, 8}));

        // Return goes on from page to page; the last page has "Get started" in place of "Next".
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(sheet, Qt::Key_Return);
        // Three Returns from index 0 reach index 3. The index starts at 0 and the counter text at
        // 1, so index 3 reads "4 of 4".
        QTRY_COMPARE(sheet->currentPage(), 3);
        QCOMPARE(sheet->counterText(), QStringLiteral("4 of 4"));
        QCOMPARE(sheet->forwardButton()->text(), QStringLiteral("Get started"));
        QCOMPARE(shownTitle(*sheet), QStringLiteral("You will grow with it"));
        const QList<TokenLabel*> tips = sheet->pageView()->findChildren<TokenLabel*>(QStringLiteral("welcomeTip"));
        QCOMPARE(tips.size(), 2);
        QCOMPARE(tips.first()->text(), QStringLiteral("\"Kelve it\" gradually becomes \"Commit\" as you build confidence."));
        // Reaching the last page does not set the flag; it is the click below that does.
        QVERIFY(!settings.hasSeenOnboarding());

        QTest::mouseClick(sheet->forwardButton(), Qt::LeftButton);
        QVERIFY(settings.hasSeenOnboarding());
        QTRY_VERIFY(guard.isNull());
        // A fresh object has to get the value from storage, so this proves the flag was saved and
        // not merely held by the first object.
        AppSettings reloaded;
        QVERIFY(reloaded.hasSeenOnboarding());
    }

    // Closed any other way, the tour writes nothing; replayed after the first run it keeps the flag and saves.
    void closingAndReplay()
    {
        {
            AppSettings settings;
            settings.setHasSeenOnboarding(false);
            auto* sheet = new WelcomeSheet(&settings);
            sheet->open();
            // Moves on one page first, so that Escape is tried in the middle of the tour.
            sheet->next();
            QTest::keyClick(sheet, Qt::Key_Escape);
            QVERIFY(!settings.hasSeenOnboarding());
            AppSettings reloaded;
            QVERIFY(!reloaded.hasSeenOnboarding());
        }
        AppSettings settings;
        settings.setHasSeenOnboarding(true);
        auto* sheet = new WelcomeSheet(&settings);
        sheet->open();
        // The flag does not keep the sheet from opening, nor does it change the page it starts on.
        QCOMPARE(sheet->currentPage(), 0);
        for (int i = 0; i < 3; ++i)
            sheet->next();
        // The three steps above lead from index 0 to the last page, so this click means "Get
        // started"; with fewer steps it would only turn a page.
        QTest::mouseClick(sheet->forwardButton(), Qt::LeftButton);
        QVERIFY(settings.hasSeenOnboarding());
        AppSettings reloaded;
        QVERIFY(reloaded.hasSeenOnboarding());
    }

    // Every row of the fixed list, in order; the terms keep their columns whatever their length.
    void glossaryRows()
    {
        GlossaryView view;
        view.setEntryDelay(1ms);
        view.resize(1000, 700);
        view.show();
        const QList<GlossaryItemRow*> rows = view.rows();
        QCOMPARE(rows.size(), glossaryEntries().size());
        // The literal count has to be changed along with the entry list.
        QCOMPARE(rows.size(), 18);
        QCOMPARE(rows.first()->entry().vimboTerm, QStringLiteral("Kelve it"));
        QCOMPARE(rows.first()->entry().gitTerm, QStringLiteral("git commit"));
        QCOMPARE(rows.first()->descriptionLines(), QStringList{QStringLiteral("Save a snapshot of your project at this moment")});
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->entry().id, glossaryEntries()[i].id);
    }

    // The glossary teaches the git terms: each is shown whole in its column, over two lines where it needs them
    // ("git checkout <hash> -- ." is wider than the column), never cut.
    void termsAreShownWhole()
    {
        GlossaryView view;
        view.setEntryDelay(1ms);
        view.resize(1000, 700);
        view.show();
        const QFontMetrics code(Typography::code.font());
        const QFontMetrics friendly(Typography::bodySemibold.font());
        // Records that some term really took more than one line; without it the loop could pass
        // with wrapping never exercised.
        bool wrapped = false;
        for (const GlossaryItemRow* row : view.rows()) {
            for (const auto& [lines, term, metrics] :
                 {std::tuple(row->gitTermLines(), row->entry().gitTerm, code),
                  std::tuple(row->friendlyTermLines(), row->entry().vimboTerm, friendly)}) {
                // Joining with spaces gives back the exact term only if lines break at spaces and
                // nothing is dropped or shortened.
                QCOMPARE(lines.join(u' '), term);
                for (const QString& line : lines)
                    QVERIFY2(metrics.horizontalAdvance(line) <= 160, qPrintable(line));
                wrapped = wrapped || lines.size() > 1;
            }
            // A lower bound: 28 fixed pixels plus one code line for each git line, so a two-line
            // term needs at least 28 plus two line heights. Other columns may make the row taller.
            QVERIFY(row->height() >= 2 * 14 + int(row->gitTermLines().size()) * code.height());
        }
        QVERIFY(wrapped);
    }

    // A long explanation is cut at the end of its second line.
    void longExplanationIsCut()
    {
        GlossaryEntry entry{QUuid::createUuid(), QStringLiteral("Kelve it"), QStringLiteral("git commit"),
                            QStringLiteral("Save a snapshot of your project at this moment so that you can always come "
                                           "back to exactly this state later, whatever happens to your files in the "
                                           "meantime, even years from now")};
        GlossaryItemRow row(entry, 0);
        row.resize(700, row.heightForWidth(700));
        const QStringList lines = row.descriptionLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
        // The text that was cut adds no height: 28 fixed pixels plus two label lines.
        QCOMPARE(row.heightForWidth(700), 2 * 14 + 2 * QFontMetrics(Typography::label.font()).height());
    }

    // The rows enter after the screen shows, and again on every visit.
    void glossaryEntryReplays()
    {
        GlossaryView view;
        view.setEntryDelay(1ms);
        view.resize(1000, 700);
        QVERIFY(!view.appeared());
        view.show();
        QTRY_VERIFY(view.appeared());
        // Checked without waiting, so appeared() may turn true only after the last row has
        // settled.
        QVERIFY(view.rows().last()->staggeredEntry()->isSettled());
        // Hiding must reset the rows at once, as the next two checks do not wait. That reset is
        // what makes the second show() play the entry again.
        view.hide();
        QVERIFY(!view.appeared());
        QVERIFY(!view.rows().first()->staggeredEntry()->isReleased());
        view.show();
        QTRY_VERIFY(view.rows().first()->staggeredEntry()->isSettled());
    }
};

VK_WIDGET_TEST_MAIN(WelcomeTest)
#include "test_welcome.moc"
