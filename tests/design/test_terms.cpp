/*
 * Checks how Git terms are worded and revealed at each naming level, and how tooltips, menu texts,
 * the hint bar and the status pills present themselves. One AppSettings object is shared by the
 * tests; changing its naming level is expected to reach living widgets at once, without an event
 * loop turn. Pointer tests send enter and leave to a widget, then follow the delay, the popover or
 * the HintState. Because settings, look and motion override outlive a single test, init() puts
 * them back before each case.
 */
#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/GitTermPopover.h"
#include "design/GitTermTip.h"
#include "design/GitTooltip.h"
#include "design/HintBar.h"
#include "design/HintState.h"
#include "design/Motion.h"
#include "design/PlainText.h"
#include "design/StatusPill.h"
#include "design/TermText.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "support/TestEnv.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

// These let the enums travel as QVariant values in the data tables below.
Q_DECLARE_METATYPE(Term)
Q_DECLARE_METATYPE(NamingStyle)
Q_DECLARE_METATYPE(StatusPillVariant)

using namespace std::chrono_literals;

// Each slot ending in _data fills a table, and Qt Test then runs the slot of the same name once
// per row.
class TermsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void plainToolTips_data();
    void plainToolTips();
    void plainMenuTexts_data();
    void plainMenuTexts();

    void textsAtEachLevel_data();
    void textsAtEachLevel();
    void levelChangeRedraws();
    void dimmedPartIsDrawnFainter();
    void popoverOpensAfterTheDelay();
    void leavingBeforeTheDelayOpensNothing();
    void popoverContent_data();
    void popoverContent();

    void gitTooltipWritesHintsByLevel_data();
    void gitTooltipWritesHintsByLevel();
    void hintStateNotifiesOnlyOnChange();
    void hintBarShowsAndClears();

    void statusPills_data();
    void statusPills();

private:
    // Created in initTestCase() rather than with the object, so that it comes after the process
    // has been isolated. Widgets receive the bare pointer, and the test object keeps ownership
    // until the run ends.
    std::unique_ptr<AppSettings> m_settings;
};

void TermsTest::initTestCase()
{
    TestEnv::isolateProcess();
    m_settings = std::make_unique<AppSettings>();
}

// Runs before every row as well as every test. Without it, statusPills() would leave the dark look
// behind, hintBarShowsAndClears() the motion override switched off, and several tests a changed
// naming level.
void TermsTest::init()
{
    Motion::setReduceMotionOverride(true);
    m_settings->setNamingStyle(NamingStyle::vimbo);
    applyApplicationLook(Look::light);
}

void TermsTest::textsAtEachLevel_data()
{
    QTest::addColumn<Term>("term");
    QTest::addColumn<NamingStyle>("level");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("dimmed");
    QTest::addColumn<bool>("reveals");
    QTest::newRow("friendly") << Term::kelveIt << NamingStyle::vimbo << "Kelve it" << "" << true;
    // The wording is the same at the friendly and the Git level, so there is nothing to reveal on
    // hover.
    QTest::newRow("friendly, same words") << Term::filesChangedCount << NamingStyle::vimbo << "files changed" << "" << false;
    // The leading space belongs to the dimmed part, so the two parts join to "Kelve it (commit)"
    // without further spacing.
    QTest::newRow("both") << Term::kelveIt << NamingStyle::both << "Kelve it" << " (commit)" << false;
    QTest::newRow("both, two words") << Term::tryAnIdea << NamingStyle::both << "Try an idea" << " (new branch)" << false;
    // The level alone does not decide whether a dimmed part appears: this term has none even at
    // the level that shows both wordings.
    QTest::newRow("both, exception") << Term::youHaveUnsavedChanges << NamingStyle::both << "You have unsaved changes"
                                     << "" << false;
    QTest::newRow("both, same words") << Term::filesChangedCount << NamingStyle::both << "files changed" << "" << false;
    QTest::newRow("git") << Term::kelveIt << NamingStyle::git << "Commit" << "" << false;
    QTest::newRow("git, edition") << Term::edition << NamingStyle::git << "Release Branch" << "" << false;
}

void TermsTest::textsAtEachLevel()
{
    QFETCH(Term, term);
    QFETCH(NamingStyle, level);
    QFETCH(QString, main);
    QFETCH(QString, dimmed);
    QFETCH(bool, reveals);
    m_settings->setNamingStyle(level);
    TermText text(term, m_settings.get());
    QCOMPARE(text.mainText(), main);
    QCOMPARE(text.dimmedText(), dimmed);
    QCOMPARE(text.revealsGitTerm(), reveals);
    // Without the reveal, the pointer opens nothing.
    if (!reveals) {
        text.setHoverDelay(1ms);
        text.show();
        enter(&text);
        QVERIFY(!text.isWaitingToReveal()); // the delay is the one way to the popover
        QVERIFY(!text.popover());
    }
}

void TermsTest::levelChangeRedraws()
{
    Host host;
    auto* text = new TermText(Term::backItUp, m_settings.get(), &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(text->shownText(), QStringLiteral("Share"));
    // Kept for comparison: the size hint has to grow with the longer text, or a layout would go on
    // giving the label too little room.
    const int width = text->sizeHint().width();
    m_settings->setNamingStyle(NamingStyle::both);
    QCOMPARE(text->shownText(), QStringLiteral("Share (push)"));
    QVERIFY(text->sizeHint().width() > width);
    m_settings->setNamingStyle(NamingStyle::git);
    QCOMPARE(text->shownText(), QStringLiteral("Push"));
    // At the Git level the text already is the Git term, so hovering has nothing to add.
    QVERIFY(!text->revealsGitTerm());
}

void TermsTest::dimmedPartIsDrawnFainter()
{
    // Text colour over the background at full and at 0.55 opacity: the darkest pixel of each part tells.
    m_settings->setNamingStyle(NamingStyle::both);
    Host host;
    auto* text = new TermText(Term::kelveIt, m_settings.get(), &host);
    text->setFont(Typography::title.font());
    text->setTextColor(Palette::textPrimary);
    text->move(10, 10);
    text->resize(text->sizeHint());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The host is grabbed rather than the label, so the faint text is blended over the real window
    // background; darkest() therefore maps its points into the host.
    const QImage image = host.grab().toImage();
    // The x position where the dimmed part begins: the advance of the main text in the label's own
    // font, with the text starting at x = 0.
    const int split = QFontMetrics(text->font()).horizontalAdvance(text->mainText());
    auto darkest = [&](int from, int to) {
        // Starts at the lightest value and keeps the minimum, so a range without ink yields the
        // background's lightness.
        int best = 255;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < text->height(); ++y)
                best = std::min(best, image.pixelColor(text->mapTo(&host, QPoint(x, y))).lightness());
        return best;
    };
    const int mainInk = darkest(0, split);
    const int dimmedInk = darkest(split, text->width());
    QVERIFY2(mainInk < 80, qPrintable(QString::number(mainInk)));
    // For black text on white, 0.55 opacity leaves a lightness of about 115 (255 × 0.45) against
    // 0, well beyond the required gap of 40. The gap also fails if both parts are drawn at the
    // same strength.
    QVERIFY2(dimmedInk > mainInk + 40, qPrintable(QString::number(dimmedInk)));
}

void TermsTest::popoverOpensAfterTheDelay()
{
    // Pins the default delay. The QTRY_VERIFY below waits up to five seconds by default, which
    // leaves ample room for it.
    QCOMPARE(TermText::hoverDelay, 450ms);
    Host host;
    auto* text = new TermText(Term::kelveIt, m_settings.get(), &host);
    text->move(20, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(text);
    QVERIFY(text->isWaitingToReveal());
    QVERIFY(!text->popover());
    QTRY_VERIFY(text->popover() && text->popover()->isVisible());
    GitTermPopover* popover = text->popover();
    QVERIFY(popover->isWindow());
    // The popover is a window of its own, so without this attribute showing it could take
    // activation away from the window being used.
    QVERIFY(popover->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(popover->arrowOnTop());
    // The popover opens below the text, but its top may reach up to 12 pixels above the text's
    // lower edge.
    QVERIFY(popover->geometry().top() >= text->mapToGlobal(QPoint(0, text->height())).y() - 12);
    // After this the test asks the text for its popover again instead of using the local pointer,
    // because leaving makes the text give its popover up.
    leave(text);
    QVERIFY(!text->popover()); // closes at once
    // Entering again waits anew.
    text->setHoverDelay(10ms);
    enter(text);
    QVERIFY(!text->popover());
    QTRY_VERIFY(text->popover());
    // Hiding the text must close the popover by itself, as no leave() is sent here.
    text->hide();
    QVERIFY(!text->popover());
}

void TermsTest::leavingBeforeTheDelayOpensNothing()
{
    Host host;
    auto* text = new TermText(Term::tryAnIdea, m_settings.get(), &host);
    text->setHoverDelay(30ms);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(text);
    // Sent straight after enter(), while the 30 ms delay is still running.
    leave(text);
    QVERIFY(!text->isWaitingToReveal()); // the delay is the one way to the popover
    QVERIFY(!text->popover());
    // Switching the level while waiting cancels too.
    enter(text);
    QVERIFY(text->isWaitingToReveal());
    // The Git level has nothing to reveal, so a wait begun at the friendly level is called off
    // instead of ending in a popover.
    m_settings->setNamingStyle(NamingStyle::git);
    QVERIFY(!text->isWaitingToReveal());
    QVERIFY(!text->popover());
}

void TermsTest::popoverContent_data()
{
    QTest::addColumn<Term>("term");
    QTest::addColumn<QString>("git");
    QTest::addColumn<QString>("hint");
    QTest::newRow("with hint") << Term::kelveIt << "commit" << "saves a snapshot of your work";
    QTest::newRow("without hint") << Term::allKelved << "all committed" << "";
}

void TermsTest::popoverContent()
{
    QFETCH(Term, term);
    QFETCH(QString, git);
    QFETCH(QString, hint);
    Host host;
    auto* text = new TermText(term, m_settings.get(), &host);
    text->setHoverDelay(1ms);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(text);
    QTRY_VERIFY(text->popover());
    GitTermTip* tip = text->popover()->tip();
    QCOMPARE(tip->git(), git);
    QCOMPARE(tip->hint(), hint);
    // The middle dot and the hint add width only when there is a hint.
    const int bare = GitTermTip(git, QString()).sizeHint().width();
    // Compares two conditions, so one line serves both rows: with a hint the tip must be wider
    // than a bare one, without a hint it must not be.
    QCOMPARE(tip->sizeHint().width() > bare, !hint.isEmpty());
}

void TermsTest::gitTooltipWritesHintsByLevel_data()
{
    QTest::addColumn<NamingStyle>("level");
    QTest::addColumn<bool>("writes");
    QTest::newRow("vimbo") << NamingStyle::vimbo << false;
    QTest::newRow("both") << NamingStyle::both << true;
    QTest::newRow("git") << NamingStyle::git << true;
}

void TermsTest::gitTooltipWritesHintsByLevel()
{
    QFETCH(NamingStyle, level);
    QFETCH(bool, writes);
    m_settings->setNamingStyle(level);
    HintState hints;
    QWidget control;
    GitTooltip::attach(&control, QStringLiteral("git diff"),
                       QStringLiteral("Show differences between working tree and last commit"), &hints, m_settings.get());
    // The term is kept as a property on the control at every level, including the one at which
    // hovering writes no hint.
    QCOMPARE(control.property("gitTerm").toString(), QStringLiteral("git diff"));
    QSignalSpy spy(&hints, &HintState::gitTermChanged);
    enter(&control);
    QCOMPARE(hints.gitTerm(), writes ? std::optional(QStringLiteral("git diff")) : std::nullopt);
    QCOMPARE(hints.description().has_value(), writes);
    leave(&control);
    QVERIFY(!hints.gitTerm());
    QVERIFY(!hints.description());
    // Where hints are written, enter() sets the term and leave() clears it, which makes two
    // signals. At the friendly level nothing is set, and clearing what is already absent is no
    // change, so the count stays 0.
    QCOMPARE(spy.size(), writes ? 2 : 0);

    // A control removed while the pointer is on it takes its hint along.
    auto* button = new QWidget;
    GitTooltip::attach(button, QStringLiteral("git push"), QString(), &hints, m_settings.get());
    enter(button);
    QCOMPARE(hints.gitTerm().has_value(), writes);
    // Deleted without a leave() first, so the hint has to be cleared by the control's destruction;
    // otherwise it would stay up for a control that no longer exists.
    delete button;
    QVERIFY(!hints.gitTerm());
}

void TermsTest::hintStateNotifiesOnlyOnChange()
{
    HintState hints;
    QSignalSpy terms(&hints, &HintState::gitTermChanged);
    QSignalSpy descriptions(&hints, &HintState::descriptionChanged);
    hints.setGitTerm(QStringLiteral("git diff"));
    hints.setGitTerm(QStringLiteral("git diff"));
    // The description starts out absent, so this sets nothing new and sends no signal.
    hints.setDescription(std::nullopt);
    hints.setDescription(QString());
    hints.setDescription(QString());
    QCOMPARE(terms.size(), 1);
    QCOMPARE(descriptions.size(), 1); // absent → empty text is a change, empty → empty is not
}

void TermsTest::hintBarShowsAndClears()
{
    HintState hints;
    Host host;
    auto* bar = new HintBar(&hints, &host);
    // The bar covers y = 50 to 77 of the host. The samples below are in host coordinates: y = 50
    // hits the divider on the bar's top row, y = 60 the surface beneath it.
    bar->setGeometry(0, 50, 400, 28);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(bar->height(), 28);
    const QImage empty = host.grab().toImage();
    COMPARE_COLOR(empty.pixelColor(200, 60), Palette::surface.resolve(Look::light));
    COMPARE_COLOR(empty.pixelColor(200, 50), Palette::divider.resolve(Look::light));

    hints.setGitTerm(QStringLiteral("git status"));
    hints.setDescription(QStringLiteral("Show the working tree status"));
    QCOMPARE(bar->shownGitTerm(), QStringLiteral("git status"));
    QCOMPARE(bar->presence(), 1.0); // no animation under reduce motion
    QVERIFY(host.grab().toImage() != empty);
    hints.setGitTerm(std::nullopt);
    hints.setDescription(std::nullopt);
    QCOMPARE(bar->presence(), 0.0);
    // Pixel for pixel the first picture again, so a cleared hint leaves no trace of text behind.
    QCOMPARE(host.grab().toImage(), empty);

    Motion::setReduceMotionOverride(false);
    hints.setGitTerm(QStringLiteral("git log"));
    // Read before any event loop turn: with motion allowed, the presence must not jump to its end
    // value. The term alone is enough to bring the bar in, as the description is still absent.
    QVERIFY(bar->presence() < 1.0);
    QTRY_COMPARE(bar->presence(), 1.0);
}

void TermsTest::statusPills_data()
{
    QTest::addColumn<StatusPillVariant>("variant");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("pulses");
    QTest::newRow("changes") << StatusPillVariant::changes << false << true;
    QTest::newRow("clean") << StatusPillVariant::clean << false << false;
    QTest::newRow("live") << StatusPillVariant::live << false << true;
    QTest::newRow("experimenting") << StatusPillVariant::experimenting << false << true;
    // The same variant as the first row, so the missing pulse can only come from the motion
    // setting.
    QTest::newRow("changes, reduce motion") << StatusPillVariant::changes << true << false;
}

void TermsTest::statusPills()
{
    QFETCH(StatusPillVariant, variant);
    QFETCH(bool, reduceMotion);
    QFETCH(bool, pulses);
    // Replaces the value set by init(), and has to come before the pill is built and shown.
    Motion::setReduceMotionOverride(reduceMotion);
    for (Look look : {Look::light, Look::dark}) {
        applyApplicationLook(look);
        Host host;
        auto* pill = new StatusPill(QStringLiteral("Status"), variant, &host);
        pill->move(20, 20);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(pill->isPulsing(), pulses);
        // The pill's background is its variant's tint over the window.
        COMPARE_COLOR(pixelOf(pill, {pill->width() - 4, pill->height() / 2}),
                      over({Palette::background.resolve(look), statusPillBackground(variant).resolve(look)}));
        // A drop below 0.9 proves that the animation really runs; a pill that does not pulse must
        // stay at exactly full opacity.
        if (pulses)
            QTRY_VERIFY(pill->dotOpacity() < 0.9); // swings towards 0.4
        else
            QCOMPARE(pill->dotOpacity(), 1.0);
    }
    // Compares the palette entries themselves, without resolving them for one look.
    QVERIFY(statusPillColor(StatusPillVariant::clean) == Palette::successText);
    QVERIFY(statusPillColor(StatusPillVariant::experimenting) == Palette::ideaHover);
}

void TermsTest::plainToolTips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("image") << "<img width=30000 height=30000 src=x>";
    QTest::newRow("link") << "<a href=\"file:///etc/passwd\">open me</a>";
    // Holds text that already looks escaped. "&amp;" must come back as those five characters, not
    // as "&", so every ampersand needs escaping, even one that begins an entity.
    QTest::newRow("entities and ampersands") << "R&D &amp; &lt;b&gt; 1 < 2";
    QTest::newRow("plain") << "Fix the header";
    QTest::newRow("rich text marker") << "<qt><b>bold</b></qt>";
}

// Tooltips carry commit subjects and paths: they show the literal characters, never markup.
void TermsTest::plainToolTips()
{
    QFETCH(QString, text);
    const QString tip = plainToolTip(text);
    // Qt decides by this test whether a tooltip is rendered as rich text. If it said no, the
    // escaped characters would appear as raw entities.
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument document;
    // Reads the tip back through Qt's own HTML parser, so the next check compares what a reader
    // would see with the original text.
    document.setHtml(tip);
    QCOMPARE(document.toPlainText(), text);
    QVERIFY(!tip.contains(QStringLiteral("<img")) && !tip.contains(QStringLiteral("<a ")));
    // An empty text must stay empty instead of turning into markup around nothing.
    QCOMPARE(plainToolTip(QString()), QString());
}

void TermsTest::plainMenuTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ampersand") << "R&D" << "R&D";
    QTest::newRow("doubled ampersand") << "a && b" << "a && b";
    QTest::newRow("trailing ampersand") << "idea/x&" << "idea/x&";
    // In a menu entry Qt shows what follows a tab in the shortcut column, so "Ctrl+Q" would pass
    // for a real shortcut. The tab becomes a space.
    QTest::newRow("tab") << "Summer\tCtrl+Q" << "Summer Ctrl+Q";
}

// Branch names and Edition names in menus keep every character and never make a shortcut.
void TermsTest::plainMenuTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QAction action(plainMenuText(text));
    // With no icon text set, Qt derives it from the action's text by removing mnemonic markers,
    // turning "&&" into "&". "R&D" therefore comes back whole only if it was passed in as "R&&D".
    QCOMPARE(action.iconText(), shown);
    // A single "&" before a character would make that character an Alt shortcut; doubled ones
    // yield no key sequence.
    QVERIFY(QKeySequence::mnemonic(action.text()).isEmpty());
    QVERIFY(!action.text().contains(u'\t'));
}

VK_WIDGET_TEST_MAIN(TermsTest)
#include "test_terms.moc"
