#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/ChipButton.h"
#include "design/ClickArea.h"
#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/SheetFrame.h"
#include "design/ProgressSpinner.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(ButtonStyle)
Q_DECLARE_METATYPE(ButtonState)
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(std::optional<AdaptiveColor>)

namespace {
bool pointing(QWidget* w) { return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor; }
}

Q_DECLARE_METATYPE(NamingStyle)

class ButtonsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void chipLabelFillsItsChip_data();
    void chipLabelFillsItsChip();
    void clickAreaShowsWhatLiesBeneath();
    void chipChosenLook_data();
    void chipChosenLook();
    void returnClicksOnlyWhenAsked_data();
    void returnClicksOnlyWhenAsked();
    void ringLineOnlyWithTheRingOnAChosenFill_data();
    void ringLineOnlyWithTheRingOnAChosenFill();
};

namespace {
// A chip of the kit with a surface fill, the accent's while chosen (with a line inside the focus ring then).
ChipButton* chip(const QString& text, QWidget* parent = nullptr)
{
    auto* chip = new ChipButton(QString(), 0, text, Typography::caption, parent);
    chip->setShape(8, 0, 7);
    chip->setPlacement(0, 0, QMargins(10, 6, 10, 6));
    chip->setLook({.fill = Palette::surface, .symbol = Palette::textSecondary, .text = Palette::textSecondary});
    chip->setChosenLook(
        {.fill = Palette::accent, .symbol = Palette::onAccent, .text = Palette::onAccent, .ringLine = Palette::onAccent});
    return chip;
}
} // namespace

void ButtonsTest::looks_data()
{
    using namespace Palette;
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<ButtonState>("state");
    QTest::addColumn<AdaptiveColor>("label");
    QTest::addColumn<AdaptiveColor>("fill");
    QTest::addColumn<std::optional<AdaptiveColor>>("stroke");
    const std::optional<AdaptiveColor> none;
    const ButtonState rest{true, false, false, false}, hovered{true, true, false, false},
        pressed{true, false, true, false}, both{true, true, true, false}, disabled{false, true, true, false};
    QTest::newRow("primary rest") << ButtonStyle::primary << rest << onAccent << accent << none;
    QTest::newRow("primary hovered") << ButtonStyle::primary << hovered << onAccent << accentHover << none;
    QTest::newRow("primary pressed") << ButtonStyle::primary << pressed << onAccent << accentHover << none;
    QTest::newRow("primary disabled") << ButtonStyle::primary << disabled << onAccent.opacity(0.6) << accent.opacity(0.4) << none;
    QTest::newRow("idea primary disabled") << ButtonStyle::ideaPrimary << disabled << onAccent.opacity(0.6) << idea.opacity(0.4) << none;
    QTest::newRow("idea primary hovered") << ButtonStyle::ideaPrimary << hovered << onAccent << ideaHover << none;
    QTest::newRow("secondary rest") << ButtonStyle::secondary << rest << textSecondary << background << std::optional(border);
    QTest::newRow("secondary hovered") << ButtonStyle::secondary << hovered << textPrimary << surface << std::optional(accent.opacity(0.3));
    // Pressed without hover: pressed fill and label, resting stroke.
    QTest::newRow("secondary pressed") << ButtonStyle::secondary << pressed << textPrimary << surfaceHover << std::optional(border);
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
    QTest::newRow("keep pressed") << ButtonStyle::ideaKeep << both << onAccent << success.opacity(0.85) << none;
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
    const ButtonLook expected = buttonLook(style, button->state());
    const QColor background = Palette::background.resolve(look);
    const QColor fill = over({background, expected.fill.resolve(look)});
    COMPARE_COLOR(pixelOf(button, {8, button->height() / 2}), fill);
    if (expected.stroke)
        COMPARE_COLOR(pixelOf(button, {button->width() / 2, 0}), over({fill, expected.stroke->resolve(look)}));
    else
        COMPARE_COLOR(pixelOf(button, {button->width() / 2, 0}), fill);
    QCOMPARE(button->height(), QFontMetrics(buttonFont(style).font()).height() + 16);
}

void ButtonsTest::hoverAndCursor_data()
{
    QTest::addColumn<ButtonStyle>("style");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("reacts");
    QTest::newRow("primary") << ButtonStyle::primary << true << true;
    QTest::newRow("primary disabled") << ButtonStyle::primary << false << false;
    QTest::newRow("idea primary disabled") << ButtonStyle::ideaPrimary << false << false;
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
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{false, false, true, false}).scale, 1.0);
    QCOMPARE(buttonLook(ButtonStyle::secondary, ButtonState{false, false, true, false}).scale, 0.97);
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{true, true, true, true}).scale, 1.0);
    // Pressed shadow wins over hover; a disabled primary casts none.
    const auto shadow = *buttonLook(ButtonStyle::primary, pressed).shadow;
    QCOMPARE(shadow.radius, 2.0);
    QCOMPARE(shadow.y, 1.0);
    QVERIFY(shadow.color == Palette::accent.opacity(0.15));
    QCOMPARE(buttonLook(ButtonStyle::primary, ButtonState{false, true, false, false}).shadow->color.dark().a, 0.0);
    QVERIFY(!buttonLook(ButtonStyle::secondary, pressed).shadow);

    // Drawn: a pressed toss button shows its pressed tint.
    applyApplicationLook(Look::light);
    Host host;
    auto* button = new StyledButton(ButtonStyle::ideaToss, QStringLiteral("Toss"), &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::mousePress(button, Qt::LeftButton);
    const QColor background = Palette::background.resolve(Look::light);
    // The pressed button is drawn smaller: sample away from the edge.
    COMPARE_COLOR(pixelOf(button, {10, button->height() / 2}), over({background, Palette::dangerSubtle.opacity(0.8).resolve(Look::light)}));
    QTest::mouseRelease(button, Qt::LeftButton);
}

void ButtonsTest::hoverAnimatesWhenMotionIsOn()
{
    Motion::setReduceMotionOverride(false);
    applyApplicationLook(Look::light);
    Host host;
    auto* button = new StyledButton(ButtonStyle::primary, QStringLiteral("Kelve It"), &host);
    button->move(40, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    enter(button);
    const QColor target = Palette::accentHover.resolve(Look::light);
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
    const QImage plain = second->grab().toImage();

    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QVERIFY(second->showsFocusRing());
    const QImage ringed = second->grab().toImage();
    QVERIFY(ringed != plain);
    // The edge takes on the ring's colour: nearer to it than the plain edge was.
    const QColor ring = Palette::focusRing.in(second);
    const auto distance = [&ring](QColor c) {
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue());
    };
    const int x = ringed.width() / 2;
    QVERIFY(distance(ringed.pixelColor(x, 1)) < distance(plain.pixelColor(x, 1)));
    // Another window (a sheet, a menu) takes the focus away and gives it back: the ring returns with it.
    QWidget other;
    other.show();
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
    only->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(!only->showsFocusRing());
    QTest::keyClick(only, Qt::Key_Tab);
    QVERIFY(only->hasFocus());
    QVERIFY(only->showsFocusRing());
    QApplication::setActiveWindow(&window);

    QTest::mouseClick(first, Qt::LeftButton);
    first->setFocus(Qt::MouseFocusReason);
    QVERIFY(!second->showsFocusRing());
    QVERIFY(!first->showsFocusRing());
    second->setFocus(Qt::OtherFocusReason);
    QVERIFY(!second->showsFocusRing());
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
    const auto difference = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const qreal scale = ringed.devicePixelRatio();
    const int x = ringed.width() / 2;
    int largest = 0;
    for (int y = 0; y < int(4 * scale); ++y)
        largest = std::max(largest, difference(ringed.pixelColor(x, y), plain.pixelColor(x, y)));
    QVERIFY2(largest > 150, qPrintable(QString::number(largest)));
}

// At the middle level the git part of a term is drawn dimmed, as TermText draws it; a plain text afterwards is
// drawn whole.
void ButtonsTest::termTextDimsTheGitPart_data()
{
    QTest::addColumn<NamingStyle>("style");
    QTest::addColumn<QString>("shown");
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
    button.setText(QStringLiteral("Done"));
    QCOMPARE(button.dimmedText(), QString());
}

namespace {
qreal luminance(const QColor& c)
{
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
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
    const QImage image = host.grab().toImage();
    const QColor fill = image.pixelColor(button->mapTo(&host, QPoint(8, button->height() / 2)));
    qreal best = 0;
    const QRect area(spinner->mapTo(&host, QPoint(0, 0)), spinner->size());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), fill));
    QVERIFY2(best >= 2.2, qPrintable(QStringLiteral("the arc's contrast is %1").arg(best)));
}

namespace {
// The chips the screens use: a small one in the caption and a larger one in the semibold caption.
struct ChipCase {
    int symbolSize;
    FontToken font;
    AdaptiveColor fill;
    AdaptiveColor tint;
    int spacing;
    QMargins margins;
    qreal radius;
};
const ChipCase chipCases[] = {
    {9, Typography::caption, Palette::versionSubtle, Palette::version, 4, {8, 4, 7, 4}, 8},
    {12, Typography::captionSemibold, Palette::accentSubtle, Palette::accent, 6, {16, 10, 15, 10}, 12},
};
} // namespace

void ButtonsTest::chipLabelFillsItsChip_data()
{
    QTest::addColumn<int>("chip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Look>("appearance");
    for (Look appearance : {Look::light, Look::dark}) {
        const char* name = appearance == Look::dark ? "dark" : "light";
        QTest::addRow("small, short text, %s", name) << 0 << QStringLiteral("Use v2") << appearance;
        QTest::addRow("small, long text, %s", name) << 0 << QStringLiteral("Use v1.10.4-release-candidate") << appearance;
        QTest::addRow("large, %s", name) << 1 << QStringLiteral("Load earlier saves") << appearance;
    }
}

// A chip sized by its own hint shows its fill round the label, and the label ends where the right padding begins:
// measured in another font than it is drawn in, it would be cut off or leave a gap.
void ButtonsTest::chipLabelFillsItsChip()
{
    QFETCH(int, chip);
    QFETCH(QString, text);
    QFETCH(Look, appearance);
    applyApplicationLook(appearance);
    const ChipCase& c = chipCases[chip];
    Host host;
    auto* button = new ChipButton(QStringLiteral("flag.fill"), c.symbolSize, text, c.font, &host);
    button->setLook({.fill = c.fill, .symbol = c.tint, .text = c.tint});
    button->setShape(c.radius, 0, c.radius - 1);
    button->setPlacement(0, c.spacing, c.margins);
    button->move(20, 20);
    button->resize(button->sizeHint());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage image = host.grab().toImage();
    const QColor fill = over({Palette::background.resolve(appearance), c.fill.resolve(appearance)});
    const auto at = [&](int x, int y) { return image.pixelColor(button->mapTo(&host, QPoint(x, y))); };
    COMPARE_COLOR(at(c.margins.left() / 2, button->height() / 2), fill);
    COMPARE_COLOR(at(button->width() - c.margins.right() / 2, button->height() / 2), fill);
    int lastInk = -1;
    for (int x = 0; x < button->width(); ++x)
        for (int y = c.margins.top(); y < button->height() - c.margins.bottom(); ++y)
            if (!near(at(x, y), fill, 40))
                lastInk = x;
    const int textEnd = button->width() - c.margins.right();
    QVERIFY2(lastInk <= textEnd && lastInk >= textEnd - 4,
             qPrintable(QStringLiteral("the label ends at %1, its room at %2").arg(lastInk).arg(textEnd)));
}

// An area over a chip that something beneath it paints draws nothing of its own, so the chip shows through; it
// takes the click, the keyboard reaches it, and the keyboard's focus (not a click's) draws the ring round it.
void ButtonsTest::clickAreaShowsWhatLiesBeneath()
{
    applyApplicationLook(Look::light);
    Host host;
    auto* before = new StyledButton(ButtonStyle::secondary, QStringLiteral("Before"), &host);
    before->move(8, 8);
    auto* area = new ClickArea(4, &host);
    area->setGeometry(40, 80, 90, 24);
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    const QColor background = Palette::background.resolve(Look::light);
    const auto drawsNothing = [&] {
        const QImage image = host.grab().toImage();
        const QRect rect = area->geometry();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (!near(image.pixelColor(x, y), background, 0))
                    return false;
        return true;
    };
    QVERIFY(drawsNothing());
    QCOMPARE(area->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy clicked(area, &QAbstractButton::clicked);
    QTest::mouseClick(area, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!area->showsFocusRing());
    QVERIFY(drawsNothing());

    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&host, Qt::Key_Tab);
    QVERIFY(area->hasFocus());
    QVERIFY(area->showsFocusRing());
    COMPARE_COLOR(pixelOf(area, {area->width() / 2, 1}), over({background, Palette::focusRing.resolve(Look::light)}));
    QTest::keyClick(area, Qt::Key_Space);
    QCOMPARE(clicked.count(), 2);
}

VK_WIDGET_TEST_MAIN(ButtonsTest)
// A checkable chip (a segment) is chosen while checked, and a click on the chosen one of its row keeps it so; a
// chip that is not checkable leaves the choice to its owner. The fill follows.
void ButtonsTest::chipChosenLook_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("firstChosen");
    QTest::addColumn<bool>("secondChosen");
    QTest::newRow("segment: the other one") << true << 1 << false << true;
    QTest::newRow("segment: the chosen one again") << true << 0 << true << false;
    QTest::newRow("choice: its owner chooses") << false << 1 << true << false;
}

void ButtonsTest::chipChosenLook()
{
    QFETCH(bool, checkable);
    QFETCH(int, clicked);
    QFETCH(bool, firstChosen);
    QFETCH(bool, secondChosen);
    applyApplicationLook(Look::light);
    Host host;
    auto* row = new QHBoxLayout(&host);
    ChipButton* chips[] = {chip(QStringLiteral("FTP")), chip(QStringLiteral("SFTP"))};
    for (ChipButton* c : chips) {
        c->setCheckable(checkable);
        c->setAutoExclusive(checkable);
        row->addWidget(c);
    }
    if (checkable)
        chips[0]->setChecked(true);
    else
        chips[0]->setChosen(true);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicks(chips[clicked], &QAbstractButton::clicked);
    QTest::mouseClick(chips[clicked], Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    const bool chosen[] = {firstChosen, secondChosen};
    const QColor background = Palette::background.resolve(Look::light);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(chips[i]->isChosen(), chosen[i]);
        const AdaptiveColor fill = chosen[i] ? Palette::accent : Palette::surface;
        COMPARE_COLOR(pixelOf(chips[i], {5, chips[i]->height() / 2}), over({background, fill.resolve(Look::light)}));
    }
}

// Return and Enter click a chip only where it is asked to take them from the window's default button; Space
// always does.
void ButtonsTest::returnClicksOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return, asked") << true << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter, asked") << true << int(Qt::Key_Enter) << 1;
    QTest::newRow("Return, not asked") << false << int(Qt::Key_Return) << 0;
    QTest::newRow("Space, not asked") << false << int(Qt::Key_Space) << 1;
}

void ButtonsTest::returnClicksOnlyWhenAsked()
{
    QFETCH(bool, asked);
    QFETCH(int, key);
    QFETCH(int, clicks);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    ChipButton* c = chip(QStringLiteral("Open"));
    c->setClicksOnReturn(asked);
    row->addWidget(c);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    c->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(c, &QAbstractButton::clicked);
    QTest::keyClick(c, Qt::Key(key));
    QCOMPARE(clicked.count(), clicks);
}

// On the accent fill of a chosen chip the focus ring would not stand out: a line inside it does, only while the
// ring shows and only on the chosen look.
void ButtonsTest::ringLineOnlyWithTheRingOnAChosenFill_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("line");
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("a click") << Qt::MouseFocusReason << false;
    QTest::newRow("no focus") << Qt::NoFocusReason << false;
}

void ButtonsTest::ringLineOnlyWithTheRingOnAChosenFill()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, line);
    applyApplicationLook(Look::light);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new StyledButton(ButtonStyle::secondary, QStringLiteral("Before"));
    ChipButton* c = chip(QStringLiteral("Keep theirs"));
    c->setChosen(true);
    row->addWidget(before);
    row->addWidget(c);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    if (reason == Qt::TabFocusReason)
        QTest::keyClick(&window, Qt::Key_Tab);
    else if (reason == Qt::MouseFocusReason)
        QTest::mouseClick(c, Qt::LeftButton);
    QCOMPARE(c->hasFocus(), reason != Qt::NoFocusReason);
    QCOMPARE(c->showsFocusRing(), line);
    // Just inside the ring, in the middle of the left edge: the line's colour, or the chosen fill.
    const QImage image = c->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor at = image.pixelColor(int(3 * scale), int(c->height() / 2 * scale));
    const QColor drawn = line ? Palette::onAccent.resolve(Look::light) : Palette::accent.resolve(Look::light);
    COMPARE_COLOR(at, drawn);
}

#include "test_buttons.moc"
