/*
 * Tests StyledButton on two levels. The table tests ask buttonLook for the colours, scale and
 * shadow of a style in a given state, with no widget involved; the others show real buttons, send
 * them pointer, key and focus events, and compare grabbed pixels with colours worked out from the
 * same palette. Expected colours are layered over the background first, as fills and strokes can
 * be translucent. Motion is reduced before each test so that a colour can be read right after an
 * event.
 */
#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/SheetFrame.h"
#include "design/ProgressSpinner.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QtTest>

// Test data columns carry their values by metatype, so each of these types needs one to be used
// with addColumn and QFETCH.
Q_DECLARE_METATYPE(ButtonStyle)
Q_DECLARE_METATYPE(ButtonState)
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(std::optional<AdaptiveColor>)

namespace {
// A widget without a cursor of its own reports its parent's. WA_SetCursor tells a hand set on the
// button itself from an inherited one.
bool pointing(QWidget* w) { return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor; }
}

Q_DECLARE_METATYPE(NamingStyle)

class ButtonsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row, so a test that turns motion on doesn't
    // affect the next.
    void init() { Motion::setReduceMotionOverride(true); }

    void looks_data();
    void looks();
    void drawnFillAndStroke_data();
    void drawnFillAndStroke();
    void hoverAndCursor_data();
    void hoverAndCursor();
    void disabledUnderThePointerDropsHover();
    void pressScale();
    void focusRingOnlyFromKeyboard();
    void focusRingOnAFilledButton();
    void hoverAnimatesWhenMotionIsOn();
    void termTextDimsTheGitPart_data();
    void termTextDimsTheGitPart();
    void busyArcStandsOut_data();
    void busyArcStandsOut();
};

void ButtonsTest::looks_data()
{
    using namespace Palette;
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<ButtonState>("state");
    QTest::addColumn<AdaptiveColor>("label");
    QTest::addColumn<AdaptiveColor>("fill");
    QTest::addColumn<std::optional<AdaptiveColor>>("stroke");
    const std::optional<AdaptiveColor> none;
    // The first three fields are enabled, hovered and pressed. The fourth stays false in this
    // table; pressScale shows what it changes. The disabled state has hovered and pressed set as
    // well, so its rows also prove that being disabled wins over both.
    const ButtonState rest{true, false, false, false}, hovered{true, true, false, false},
        pressed{true, false, true, false}, both{true, true, true, false}, disabled{false, true, true, false};
    QTest::newRow("primary rest") << ButtonStyle::primary << rest << onAccent << accent << none;
    QTest::newRow("primary hovered") << ButtonStyle::primary << hovered << onAccent << accentHover << none;
    QTest::newRow("primary pressed") << ButtonStyle::primary << pressed << onAccent << accentHover << none;
    // Faded from the resting accent, not from accentHover, although the state says hovered.
    QTest::newRow("primary disabled") << ButtonStyle::primary << disabled << onAccent.opacity(0.6) << accent.opacity(0.4) << none;
    QTest::newRow("idea primary disabled") << ButtonStyle::ideaPrimary << disabled << onAccent.opacity(0.6) << idea.opacity(0.4) << none;
    QTest::newRow("idea primary hovered") << ButtonStyle::ideaPrimary << hovered << onAccent << ideaHover << none;
    QTest::newRow("secondary rest") << ButtonStyle::secondary << rest << textSecondary << background << std::optional(border);
    QTest::newRow("secondary hovered") << ButtonStyle::secondary << hovered << textPrimary << surface << std::optional(accent.opacity(0.3));
    // Pressed without hover: pressed fill and label, resting stroke.
    QTest::newRow("secondary pressed") << ButtonStyle::secondary << pressed << textPrimary << surfaceHover << std::optional(border);
    // The two flags act on different parts: pressed decides the fill, hovered the stroke. With
    // both set, the fill is the pressed one and the stroke the hovered one.
    QTest::newRow("secondary pressed and hovered") << ButtonStyle::secondary << both << textPrimary << surfaceHover
                                                   << std::optional(accent.opacity(0.3));
    // No disabled look of its own.
    QTest::newRow("secondary disabled") << ButtonStyle::secondary << ButtonState{false, false, false, false}
                                        << textSecondary << background << std::optional(border);
    QTest::newRow("small secondary hovered") << ButtonStyle::smallSecondary << hovered << textPrimary << surface.opacity(0.6)
                                             << std::optional(accent.opacity(0.3));
    QTest::newRow("small secondary pressed") << ButtonStyle::smallSecondary << pressed << textPrimary << surface << std::optional(border);
    QTest::newRow("danger rest") << ButtonStyle::dangerOutline << rest << danger << dangerSubtle << std::optional(dangerBorder);
    QTest::newRow("danger hovered") << ButtonStyle::dangerOutline << hovered << danger << dangerSubtle.opacity(0.6)
                                    << std::optional(danger.opacity(0.5));
    QTest::newRow("danger pressed") << ButtonStyle::dangerOutline << pressed << danger << dangerSubtle.opacity(0.8)
                                    << std::optional(dangerBorder);
    QTest::newRow("keep rest") << ButtonStyle::ideaKeep << rest << onAccent << success << none;
    QTest::newRow("keep hovered") << ButtonStyle::ideaKeep << hovered << onAccent << success.opacity(0.9) << none;
    // Both flags are set here, and the pressed opacity of 0.85 wins over the hovered 0.9.
    QTest::newRow("keep pressed") << ButtonStyle::ideaKeep << both << onAccent << success.opacity(0.85) << none;
    // The label is slightly faded at rest and reaches full strength on hover, the reverse of the
    // fill, which fades on hover.
    QTest::newRow("toss rest") << ButtonStyle::ideaToss << rest << danger.opacity(0.9) << dangerSubtle << std::optional(dangerBorder);
    QTest::newRow("toss hovered") << ButtonStyle::ideaToss << hovered << danger << dangerSubtle.opacity(0.6)
                                  << std::optional(danger.opacity(0.4));
}

void ButtonsTest::looks()
{
    QFETCH(ButtonStyle, style);
    QFETCH(ButtonState, state);
    QFETCH(AdaptiveColor, label);
    QFETCH(AdaptiveColor, fill);
    QFETCH(std::optional<AdaptiveColor>, stroke);
    const ButtonLook look = buttonLook(style, state);
    QVERIFY(look.label == label);
    QVERIFY(look.fill == fill);
    QVERIFY(look.stroke == stroke);
}

void ButtonsTest::drawnFillAndStroke_data()
{
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<Look>("look");
    QTest::addColumn<bool>("enabled");
    for (Look look : {Look::light, Look::dark}) {
        const char* name = look == Look::dark ? "dark" : "light";
        QTest::addRow("primary %s", name) << ButtonStyle::primary << look << true;
        QTest::addRow("primary disabled %s", name) << ButtonStyle::primary << look << false;
        QTest::addRow("secondary %s", name) << ButtonStyle::secondary << look << true;
        QTest::addRow("danger outline %s", name) << ButtonStyle::dangerOutline << look << true;
        QTest::addRow("toss %s", name) << ButtonStyle::ideaToss << look << true;
        QTest::addRow("keep %s", name) << ButtonStyle::ideaKeep << look << true;
    }
}

void ButtonsTest::drawnFillAndStroke()
{
    QFETCH(ButtonStyle, style);
    QFETCH(Look, look);
    QFETCH(bool, enabled);
    applyApplicationLook(look);
    Host host;
    auto* button = new StyledButton(style, QStringLiteral("Kelve It"), &host);
    button->move(40, 40);
    button->setEnabled(enabled);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The look is taken for the state the button itself reports once shown, so the drawing is
    // compared with what the button believes it is.
    const ButtonLook expected = buttonLook(style, button->state());
    const QColor background = Palette::background.resolve(look);
    // A disabled primary is filled with the accent at 0.4, so the page shows through; the expected
    // colour is the fill laid over the background.
    const QColor fill = over({background, expected.fill.resolve(look)});
    // Eight pixels in at half height lies between the rounded corners and the label, where there
    // is nothing but fill.
    COMPARE_COLOR(pixelOf(button, {8, button->height() / 2}), fill);
    // The middle of the top row belongs to the stroke, which is drawn over the fill and may be
    // translucent too. A style without a stroke shows its plain fill right up to the edge.
    if (expected.stroke)
        COMPARE_COLOR(pixelOf(button, {button->width() / 2, 0}), over({fill, expected.stroke->resolve(look)}));
    else
        COMPARE_COLOR(pixelOf(button, {button->width() / 2, 0}), fill);
    // Eight pixels of padding above and below one line of text: a line height of 17 gives a button
    // of 33.
    QCOMPARE(button->height(), QFontMetrics(buttonFont(style).font()).height() + 16);
}

void ButtonsTest::hoverAndCursor_data()
{
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<bool>("enabled");
    // Whether the button answers the pointer at all: hover state, hand cursor and changed fill go
    // together.
    QTest::addColumn<bool>("reacts");
    QTest::newRow("primary") << ButtonStyle::primary << true << true;
    QTest::newRow("primary disabled") << ButtonStyle::primary << false << false;
    QTest::newRow("idea primary disabled") << ButtonStyle::ideaPrimary << false << false;
    // The secondary, keep and toss styles have no disabled look, so they go on reacting to the
    // pointer when disabled; the two primary styles stop.
    QTest::newRow("secondary disabled") << ButtonStyle::secondary << false << true;
    QTest::newRow("small secondary disabled") << ButtonStyle::smallSecondary << false << true;
    QTest::newRow("keep disabled") << ButtonStyle::ideaKeep << false << true;
    QTest::newRow("toss") << ButtonStyle::ideaToss << true << true;
}

void ButtonsTest::hoverAndCursor()
{
    QFETCH(ButtonStyle, style);
    QFETCH(bool, enabled);
    QFETCH(bool, reacts);
    applyApplicationLook(Look::light);
    Host host;
    auto* button = new StyledButton(style, QStringLiteral("Go"), &host);
    button->move(40, 40); // away from the pointer
    button->setEnabled(enabled);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QColor before = pixelOf(button, {8, button->height() / 2});
    enter(button);
    QCOMPARE(button->isHovering(), reacts);
    QCOMPARE(pointing(button), reacts);
    const QColor hovered = pixelOf(button, {8, button->height() / 2});
    // Works both ways: a button that reacts has to change colour, and one that doesn't must keep
    // it exactly.
    QCOMPARE(hovered != before, reacts);
    leave(button);
    QVERIFY(!button->isHovering());
    QVERIFY(!pointing(button));
    COMPARE_COLOR(pixelOf(button, {8, button->height() / 2}), before);
}

void ButtonsTest::disabledUnderThePointerDropsHover()
{
    Host host;
    auto* button = new StyledButton(ButtonStyle::primary, QStringLiteral("Kelve It"), &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(button);
    QVERIFY(pointing(button));
    // No leave event has been sent at this point. Disabling the button has to drop the hover and
    // the hand cursor by itself, at once.
    button->setEnabled(false);
    QVERIFY(!button->isHovering());
    QVERIFY(!pointing(button));
    // The exit while disabled changes nothing, and a later entry hovers again once enabled.
    leave(button);
    button->setEnabled(true);
    enter(button);
    QVERIFY(button->isHovering());
    QVERIFY(pointing(button));
}

void ButtonsTest::pressScale()
{
    const ButtonState pressed{true, true, true, false};
    QCOMPARE(buttonLook(ButtonStyle::primary, pressed).scale, 0.97);
    QCOMPARE(buttonLook(ButtonStyle::ideaToss, pressed).scale, 0.97);
    // A disabled primary doesn't shrink when pressed, while a disabled secondary, having no
    // disabled look, still does.
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{false, false, true, false}).scale, 1.0);
    QCOMPARE(buttonLook(ButtonStyle::secondary, ButtonState{false, false, true, false}).scale, 0.97);
    // The same pressed state as above with the fourth flag set: the button keeps its full size.
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{true, true, true, true}).scale, 1.0);
    // Pressed shadow wins over hover; a disabled primary casts none.
    const auto shadow = *buttonLook(ButtonStyle::primary, pressed).shadow;
    QCOMPARE(shadow.radius, 2.0);
    QCOMPARE(shadow.y, 1.0);
    QVERIFY(shadow.color == Palette::accent.opacity(0.15));
    // A disabled primary still has a shadow, but one with alpha 0. A secondary button, checked
    // next, has no shadow at all, so code reading the shadow has to test for it first.
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{false, true, false, false}).shadow->color.dark().a, 0.0);
    QVERIFY(!buttonLook(ButtonStyle::secondary, pressed).shadow);

    // Drawn: a pressed toss button shows its pressed tint.
    applyApplicationLook(Look::light);
    Host host;
    auto* button = new StyledButton(ButtonStyle::ideaToss, QStringLiteral("Toss"), &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The press is held while the pixels are read and released afterwards; reading after the
    // release would show the resting fill.
    QTest::mousePress(button, Qt::LeftButton);
    const QColor background = Palette::background.resolve(Look::light);
    // The pressed button is drawn smaller: sample away from the edge.
    COMPARE_COLOR(pixelOf(button, {10, button->height() / 2}), over({background, Palette::dangerSubtle.opacity(0.8).resolve(Look::light)}));
    QTest::mouseRelease(button, Qt::LeftButton);
}

void ButtonsTest::hoverAnimatesWhenMotionIsOn()
{
    // Undoes what init has just set, for this test alone.
    Motion::setReduceMotionOverride(false);
    applyApplicationLook(Look::light);
    Host host;
    auto* button = new StyledButton(ButtonStyle::primary, QStringLiteral("Kelve It"), &host);
    button->move(40, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(button);
    const QColor target = Palette::accentHover.resolve(Look::light);
    // With motion on, the colour arrives some time after the entry, so the pixel is polled until
    // it is near the target. What is checked is the colour the animation ends on.
    QTRY_VERIFY(near(pixelOf(button, {8, button->height() / 2}), target));
}

// Tab shows the ring in the focus colour; a click or a programmatic focus doesn't.
void ButtonsTest::focusRingOnlyFromKeyboard()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new StyledButton(ButtonStyle::secondary, QStringLiteral("First"));
    auto* second = new StyledButton(ButtonStyle::secondary, QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Taken before the test gives any button the focus: the picture of a button without a ring,
    // used for every comparison below.
    const QImage plain = second->grab().toImage();

    // Puts the focus on the first button so that a single Tab lands on the second.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QVERIFY(second->showsFocusRing());
    const QImage ringed = second->grab().toImage();
    QVERIFY(ringed != plain);
    // The edge takes on the ring's colour: nearer to it than the plain edge was.
    const QColor ring = Palette::focusRing.in(second);
    // The sum of the differences in red, green and blue: (10, 20, 30) and (13, 18, 30) are 3 + 2 +
    // 0 = 5 apart.
    const auto distance = [&ring](QColor c) {
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue());
    };
    const int x = ringed.width() / 2;
    QVERIFY(distance(ringed.pixelColor(x, 1)) < distance(plain.pixelColor(x, 1)));
    // Another window (a sheet, a menu) takes the focus away and gives it back: the ring returns with it.
    QWidget other;
    other.show();
    // Takes effect within the call, so the ring can be checked right away. When the window is
    // activated again, the focus comes back with the reason ActiveWindowFocusReason, not with a
    // Tab, so the button has to remember that it was showing the ring.
    QApplication::setActiveWindow(&other);
    QVERIFY(!second->showsFocusRing());
    QApplication::setActiveWindow(&window);
    QVERIFY(second->hasFocus());
    QVERIFY(second->showsFocusRing());

    // The only control of a window keeps the focus on Tab, and shows the ring then.
    QWidget lone;
    auto* only = new StyledButton(ButtonStyle::primary, QStringLiteral("Next"), &lone);
    lone.show();
    QApplication::setActiveWindow(&lone);
    // The same reason on a button that had no ring before: it must not bring one up.
    only->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(!only->showsFocusRing());
    // There is no other control to move to, so the focus stays and no focus event arrives. The key
    // press itself has to turn the ring on.
    QTest::keyClick(only, Qt::Key_Tab);
    QVERIFY(only->hasFocus());
    QVERIFY(only->showsFocusRing());
    QApplication::setActiveWindow(&window);

    QTest::mouseClick(first, Qt::LeftButton);
    // Gives the first button the focus with a mouse reason whether or not the click already did.
    // The second one loses its ring with the focus.
    first->setFocus(Qt::MouseFocusReason);
    QVERIFY(!second->showsFocusRing());
    QVERIFY(!first->showsFocusRing());
    second->setFocus(Qt::OtherFocusReason);
    QVERIFY(!second->showsFocusRing());
    // Focused but without a ring, the button has to match the first picture pixel for pixel; any
    // trace of the ring fails here.
    QCOMPARE(second->grab().toImage(), plain);
}

// On a button filled with the accent the ring is seen as well: Tab changes the pixels just inside its edge
// clearly, not by a shade.
void ButtonsTest::focusRingOnAFilledButton()
{
    applyApplicationLook(Look::light);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new StyledButton(ButtonStyle::secondary, QStringLiteral("Cancel"));
    auto* filled = new StyledButton(ButtonStyle::primary, QStringLiteral("Kelve it"));
    layout->addWidget(first);
    layout->addWidget(filled);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QImage plain = filled->grab().toImage();
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QVERIFY(filled->showsFocusRing());
    const QImage ringed = filled->grab().toImage();
    // Runs from 0 for equal colours to 3 * 255 = 765 for black against white.
    const auto difference = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // A grabbed image is measured in device pixels. Four rows of the button are 4 rows at a ratio
    // of 1 and 8 at a ratio of 2.
    const qreal scale = ringed.devicePixelRatio();
    const int x = ringed.width() / 2;
    // The largest change in the middle column counts, so the test doesn't depend on which of the
    // rows the ring is drawn in.
    int largest = 0;
    for (int y = 0; y < int(4 * scale); ++y)
        largest = std::max(largest, difference(ringed.pixelColor(x, y), plain.pixelColor(x, y)));
    // Asks for an average change of more than 50 in each channel; the value found is printed on
    // failure.
    QVERIFY2(largest > 150, qPrintable(QString::number(largest)));
}

// At the middle level the git part of a term is drawn dimmed, as TermText draws it; a plain text afterwards is
// drawn whole.
void ButtonsTest::termTextDimsTheGitPart_data()
{
    QTest::addColumn<NamingStyle>("style");
    QTest::addColumn<QString>("shown");
    // The dimmed part is the tail of the shown text, with the space before the bracket. It is
    // empty when a single name is shown.
    QTest::addColumn<QString>("dimmed");
    QTest::newRow("friendly") << NamingStyle::vimbo << "Kelve it" << "";
    QTest::newRow("both") << NamingStyle::both << "Kelve it (commit)" << " (commit)";
    QTest::newRow("git") << NamingStyle::git << "Commit" << "";
}

void ButtonsTest::termTextDimsTheGitPart()
{
    QFETCH(NamingStyle, style);
    QFETCH(QString, shown);
    QFETCH(QString, dimmed);
    StyledButton button(ButtonStyle::primary, QString());
    button.setTermText(Term::kelveIt, style);
    QCOMPARE(button.text(), shown);
    QCOMPARE(button.dimmedText(), dimmed);
    // Setting a plain text has to clear the dimmed part left by the term, or the end of the new
    // text could be drawn faded.
    button.setText(QStringLiteral("Done"));
    QCOMPARE(button.dimmedText(), QString());
}

namespace {
// Relative luminance as WCAG defines it: 0 for black and 1 for white, with the channels made
// linear before they are weighted.
qreal luminance(const QColor& c)
{
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// WCAG contrast ratio, the same in either order of the colours: 1 for equal ones, 1.05 / 0.05 = 21
// for black and white.
qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}

void ButtonsTest::busyArcStandsOut_data()
{
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<Look>("look");
    QTest::addColumn<bool>("enabled");
    const QList<std::pair<const char*, ButtonStyle>> styles{
        {"primary", ButtonStyle::primary},         {"idea primary", ButtonStyle::ideaPrimary},
        {"secondary", ButtonStyle::secondary},     {"danger outline", ButtonStyle::dangerOutline},
        {"keep", ButtonStyle::ideaKeep},           {"toss", ButtonStyle::ideaToss}};
    // Two looks, six styles, enabled and disabled: 24 rows.
    for (Look look : {Look::light, Look::dark}) {
        for (const auto& [name, style] : styles) {
            for (bool enabled : {true, false})
                QTest::addRow("%s %s %s", name, enabled ? "enabled" : "disabled", look == Look::dark ? "dark" : "light")
                    << style << look << enabled;
        }
    }
}

// The spinner of a busy button is seen on the button's fill as drawn, disabled (faded) or not.
void ButtonsTest::busyArcStandsOut()
{
    QFETCH(ButtonStyle, style);
    QFETCH(Look, look);
    QFETCH(bool, enabled);
    applyApplicationLook(look);
    Host host;
    auto* button = new StyledButton(style, QStringLiteral("Kelving"), &host);
    button->move(40, 40);
    setButtonBusy(button, true, QStringLiteral("checkmark"));
    button->setEnabled(enabled);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(isButtonBusy(button));
    auto* spinner = button->findChild<ProgressSpinner*>();
    QVERIFY(spinner);
    // The whole host is grabbed, not just the button, so that a translucent fill is already mixed
    // with the page behind it. Positions are therefore mapped to the host.
    const QImage image = host.grab().toImage();
    const QColor fill = image.pixelColor(button->mapTo(&host, QPoint(8, button->height() / 2)));
    qreal best = 0;
    const QRect area(spinner->mapTo(&host, QPoint(0, 0)), spinner->size());
    // The spinner's area is mostly fill, and the edges of the arc blend into it. The pixel that
    // stands out most is taken for the arc.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), fill));
    // Luminances of 0.5 and 0.2, for example, give 0.55 / 0.25 = 2.2, the least that is accepted.
    QVERIFY2(best >= 2.2, qPrintable(QStringLiteral("the arc's contrast is %1").arg(best)));
}

VK_WIDGET_TEST_MAIN(ButtonsTest)
#include "test_buttons.moc"
