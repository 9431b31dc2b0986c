/*
 * Checks the design tokens by what they produce: colours read back from shown windows, fonts as Qt
 * matches them, shadows as pixels, and motion as sampled curves or recorded frames. QtTest runs
 * the private slots, and a slot with a _data partner runs once per row. Colour tests set the
 * application look, show a host window with a Swatch in it and compare a pixel. The application
 * look and the reduce-motion override are process-wide state, so a test sets the look it needs
 * before building its window, and init() clears the override before every run.
 */
#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/CardShadowEffect.h"
#include "design/ClockedMotion.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/Shadows.h"
#include "design/Typography.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// These declarations let QVariant hold the types, which is how QtTest carries table cells from
// addColumn to QFETCH. Colour tokens travel as pointers, so a row names the Palette object itself.
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(const AdaptiveColor*)
Q_DECLARE_METATYPE(FontToken)
Q_DECLARE_METATYPE(MotionToken)

namespace {
// Paints one token over its whole rectangle.
class Swatch : public QWidget {
public:
    // The colour is copied into the swatch, while the parent widget owns the swatch and deletes
    // it; that is why the tests create swatches with new and never delete them.
    explicit Swatch(const AdaptiveColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The count lets a test tell a repaint that arrived by itself from a pixel that merely has
        // the right colour.
        ++paints;
        // The token is resolved against this widget at paint time rather than at construction, so
        // the same swatch can show the other look after a change. The temporary painter ends with
        // the statement, before paintEvent returns.
        QPainter(this).fillRect(rect(), m_color.in(this));
    }

private:
    AdaptiveColor m_color;
};

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
}

// Since the Q_OBJECT class lives in a source file, its moc output has to be included at the end of
// that file. A new test needs only a private slot here; a table for it is a slot of the same name
// with _data added.
class TokensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row. A failed check returns from
    // its test at once, so an override set there may still be in force; clearing it here keeps it
    // out of the next test.
    void init() { Motion::setReduceMotionOverride(std::nullopt); }

    void colorsResolveByTheWindowLook_data();
    void colorsResolveByTheWindowLook();
    void appearanceChangeRepaintsWithTheOtherValues();
    void tintsAreStrongerInTheDark();
    void applicationPaletteComesFromTheTokens();

    void fontTokens_data();
    void fontTokens();
    void letterSpacing();

    void shadowLayersNestAndFollowTheLook();
    void longShapesShadowAsBlurredWhole_data();
    void longShapesShadowAsBlurredWhole();

    void cardShadowFollowsHover();
    void springsSettleWithoutOvershoot_data();
    void springsSettleWithoutOvershoot();
    void staggerAndTransitions();
    void reduceMotionSources();
    void reduceMotionMakesValuesJump();
    void clockedMotionCountsFromItsOrigin_data();
    void clockedMotionCountsFromItsOrigin();

    void everySymbolHasItsDrawing();
    void symbolsAreTinted();
};

void TokensTest::colorsResolveByTheWindowLook_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<const AdaptiveColor*>("token");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("background light") << Look::light << &Palette::background << rgb(0.949, 0.953, 0.961);
    QTest::newRow("background dark") << Look::dark << &Palette::background << rgb(0.118, 0.145, 0.188);
    QTest::newRow("surface light") << Look::light << &Palette::surface << rgb(0.91, 0.918, 0.929);
    QTest::newRow("surface dark") << Look::dark << &Palette::surface << rgb(0.145, 0.176, 0.227);
    QTest::newRow("accent light") << Look::light << &Palette::accent << rgb(0.753, 0.302, 0.278);
    QTest::newRow("accent dark") << Look::dark << &Palette::accent << rgb(0.816, 0.376, 0.345);
    QTest::newRow("on accent light") << Look::light << &Palette::onAccent << QColor(Qt::white);
    QTest::newRow("on accent dark") << Look::dark << &Palette::onAccent << QColor(Qt::white);
    QTest::newRow("text primary dark") << Look::dark << &Palette::textPrimary << rgb(0.925, 0.929, 0.937);
    // A tint is seen over the background: the dark accent tint has its own lighter red.
    QTest::newRow("accent tint dark") << Look::dark << &Palette::accentSubtle
                                      << over({rgb(0.118, 0.145, 0.188), QColor::fromRgbF(0.906f, 0.482f, 0.447f, 0.12f)});
    QTest::newRow("idea muted light") << Look::light << &Palette::ideaMuted
                                      << over({rgb(0.949, 0.953, 0.961), QColor::fromRgbF(0.545f, 0.361f, 0.965f, 0.35f)});
}

void TokensTest::colorsResolveByTheWindowLook()
{
    QFETCH(Look, look);
    QFETCH(const AdaptiveColor*, token);
    QFETCH(QColor, expected);
    // The look is set before the window exists, so the first paint already uses it.
    applyApplicationLook(look);
    Host host;
    auto* swatch = new Swatch(*token, &host);
    swatch->setGeometry(10, 10, 20, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The point is the middle of the 20 by 20 swatch, in its own coordinates, well away from the
    // edges.
    COMPARE_COLOR(pixelOf(swatch, {10, 10}), expected);
}

void TokensTest::appearanceChangeRepaintsWithTheOtherValues()
{
    applyApplicationLook(Look::light);
    Host host;
    auto* swatch = new Swatch(Palette::surface, &host);
    swatch->setGeometry(0, 0, 40, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    COMPARE_COLOR(pixelOf(swatch, {5, 5}), Palette::surface.resolve(Look::light));

    // Taken after the first pixel has been read, so paints caused by showing the window or reading
    // it do not count as the repaint awaited below.
    const int before = swatch->paints;
    applyApplicationLook(Look::dark);
    QTRY_VERIFY(swatch->paints > before); // repainted on its own, no token rebuilt
    COMPARE_COLOR(pixelOf(swatch, {5, 5}), Palette::surface.resolve(Look::dark));

    // A window with a palette of its own keeps its look while the application changes.
    host.setPalette(applicationPalette(Look::light));
    applyApplicationLook(Look::dark);
    COMPARE_COLOR(pixelOf(swatch, {5, 5}), Palette::surface.resolve(Look::light));
}

// Goes through the token list and compares the alpha of both looks. A token opaque in both is
// skipped; one that is translucent in either look counts as a tint and must have the higher alpha
// in the dark, except ideaMuted, whose alphas must be equal.
void TokensTest::tintsAreStrongerInTheDark()
{
    int tints = 0;
    for (const Palette::NamedColor& token : Palette::allTokens()) {
        const Rgba dark = token.color->dark();
        const Rgba light = token.color->light();
        if (dark.a == 1 && light.a == 1)
            continue;
        ++tints;
        if (QByteArray(token.name) == "ideaMuted")
            QCOMPARE(dark.a, light.a);
        else
            QVERIFY2(dark.a > light.a, token.name);
    }
    // Without this the loop would pass even if no token were translucent.
    QVERIFY(tints > 0);
    // The size is pinned, so adding or removing a token in the list means changing this number
    // too.
    QCOMPARE(Palette::allTokens().size(), size_t(42));
    QVERIFY(Palette::rowHover == Palette::surfaceHover);
    QVERIFY(Palette::version == Palette::info);
    // Opacity scales the alpha a token already has instead of replacing it: the opaque accent goes
    // to 0.3, and 0.5 on the subtle tint halves its light alpha to 0.04. The comparison is exact,
    // with no tolerance for rounding.
    QVERIFY(Palette::accent.opacity(0.3).dark().a == 0.3 && Palette::accentSubtle.opacity(0.5).light().a == 0.04);
}

void TokensTest::applicationPaletteComesFromTheTokens()
{
    for (Look look : {Look::light, Look::dark}) {
        const QPalette p = applicationPalette(look);
        QCOMPARE(p.color(QPalette::Window), Palette::background.resolve(look));
        QCOMPARE(p.color(QPalette::Text), Palette::textPrimary.resolve(look));
        QCOMPARE(p.color(QPalette::Highlight), Palette::accent.resolve(look));
        // The look must be recoverable from the palette alone, so the two palettes have to stay
        // distinguishable to lookOf().
        QCOMPARE(lookOf(p), look);
    }
}

void TokensTest::fontTokens_data()
{
    QTest::addColumn<FontToken>("token");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("weight");
    QTest::newRow("hero") << Typography::hero << "Inter" << 28 << int(QFont::ExtraBold);
    QTest::newRow("title") << Typography::title << "Inter" << 22 << int(QFont::Bold);
    QTest::newRow("body") << Typography::body << "Inter" << 14 << int(QFont::Normal);
    QTest::newRow("bodySemibold") << Typography::bodySemibold << "Inter" << 14 << int(QFont::DemiBold);
    QTest::newRow("label") << Typography::label << "Inter" << 13 << int(QFont::Medium);
    QTest::newRow("badge") << Typography::badge << "Inter" << 10 << int(QFont::ExtraBold);
    QTest::newRow("code") << Typography::code << "DejaVu Sans Mono" << 13 << int(QFont::DemiBold);
    QTest::newRow("codeSmall") << Typography::codeSmall << "DejaVu Sans Mono" << 11 << int(QFont::DemiBold);
}

// QFont holds what was asked for, QFontInfo what the font system matched. Checking both catches a
// missing family, which Qt would otherwise replace silently with another one.
void TokensTest::fontTokens()
{
    QFETCH(FontToken, token);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(int, weight);
    const QFont font = token.font();
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(int(font.weight()), weight);
    // The font is installed and is what gets drawn.
    QCOMPARE(QFontInfo(font).family(), family);
    QCOMPARE(QFontInfo(font).pixelSize(), pixels);
}

void TokensTest::letterSpacing()
{
    const QFont spaced = letterSpaced(Typography::sectionLabel.font(), 0.6);
    QCOMPARE(spaced.letterSpacingType(), QFont::AbsoluteSpacing);
    // QFont keeps the spacing in 64ths of a pixel, so 0.6 comes back as about 0.594; the tolerance
    // allows for that.
    QVERIFY(std::abs(spaced.letterSpacing() - 0.6) < 0.01);
    const QString text = QStringLiteral("RECENT PROJECTS");
    // The text has 15 characters, so 0.6 each adds about 9 pixels. Asking for more than 5 leaves
    // room for rounding in the metrics.
    QVERIFY(QFontMetricsF(spaced).horizontalAdvance(text) >
            QFontMetricsF(Typography::sectionLabel.font()).horizontalAdvance(text) + 5);
}

void TokensTest::shadowLayersNestAndFollowTheLook()
{
    // Paints the shadow alone on a fresh transparent image and returns the alpha at one point, so
    // whatever is found there came from the layers. The shape covers x 50 to 150 and y 40 to 100.
    auto shadowAlpha = [](std::span<const ShadowLayer> layers, Look look, QPoint at) {
        QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        Shadows::paint(p, QRectF(50, 40, 100, 60), 12, layers, look);
        p.end();
        return image.pixelColor(at).alpha();
    };
    // One point is in the middle of the shape, one 4 below its bottom edge and one 2 above its top
    // edge. The lower point is farther from the shape, so its being darker can only come from the
    // downward offset.
    const QPoint inside(100, 70), below(100, 104), above(100, 38);
    for (Look look : {Look::light, Look::dark}) {
        QCOMPARE(shadowAlpha(Shadows::card, look, inside), 0); // the card itself is left to its owner
        QVERIFY(shadowAlpha(Shadows::card, look, below) > shadowAlpha(Shadows::card, look, above)); // cast downwards
        QVERIFY(shadowAlpha(Shadows::cardHover, look, below) > shadowAlpha(Shadows::card, look, below));
    }
    QVERIFY(shadowAlpha(Shadows::card, Look::dark, below) >= 4 * shadowAlpha(Shadows::card, Look::light, below));
    // Each layer is cast by the shape together with the layers before it: the third alone is fainter.
    // Each layer is cast by the shape together with the layers before it: a second layer offset like the first
    // reaches twice as far down as the first alone.
    const ShadowLayer first{Shadows::black(1, 1), 8, 10};
    // The shape ends at y 100. The first layer moves that edge to about 110, which leaves the
    // point at 118 outside with little but blur. The second layer is cast from the result and
    // moves the edge to about 120, so the same point falls within the shadow.
    const ShadowLayer second{Shadows::black(1, 1), 2, 10};
    const ShadowLayer both[] = {first, second};
    const QPoint far(100, 118);
    QVERIFY(shadowAlpha(std::span(&first, 1), Look::dark, far) < 20);
    QVERIFY(shadowAlpha(both, Look::dark, far) > 100);
    // An empty list of layers is valid and paints nothing.
    QCOMPARE(shadowAlpha({}, Look::dark, below), 0);
}

// The rows mix long, tall and small shapes with whole and fractional pixel densities. Some sizes
// do not land on whole device pixels, such as 180.25 at density 2, which gives 360.5, so rounding
// is covered as well.
void TokensTest::longShapesShadowAsBlurredWhole_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("timeline row") << QSizeF(933.4, 97.6) << 1.0;
    QTest::newRow("tall card") << QSizeF(300, 420) << 1.0;
    QTest::newRow("just past short") << QSizeF(93.25, 95.5) << 1.0;
    QTest::newRow("short") << QSizeF(60, 40) << 1.0;
    QTest::newRow("double density") << QSizeF(640.5, 180.25) << 2.0;
    QTest::newRow("fractional density") << QSizeF(400, 120) << 1.5;
}

void TokensTest::longShapesShadowAsBlurredWhole()
{
    QFETCH(QSizeF, size);
    QFETCH(qreal, dpr);
    // Full-strength layers make small differences visible that faint card shadows could hide. The
    // negative offset in the second covers a shadow cast upwards.
    const ShadowLayer strong[] = {{Shadows::black(1, 1), 0, 6}, {Shadows::black(0.5, 0.5), 12, -4}};
    for (std::span<const ShadowLayer> layers :
         {std::span<const ShadowLayer>(Shadows::card), std::span<const ShadowLayer>(Shadows::cardHover),
          std::span<const ShadowLayer>(strong)}) {
        for (Look look : {Look::light, Look::dark}) {
            const QImage made = Shadows::image(size, 12, layers, look, dpr);
            // Checked separately because QImage equality compares size, format and pixels but not
            // the pixel ratio.
            QCOMPARE(made.devicePixelRatio(), dpr);
            // The same shadow is requested again with the last argument set to true, and the two
            // images must match pixel for pixel, with no tolerance. A change to how either one is
            // made has to keep them identical.
            QCOMPARE(made, Shadows::image(size, 12, layers, look, dpr, true));
        }
    }
}

void TokensTest::cardShadowFollowsHover()
{
    // With motion reduced the hover change takes effect at once, so the layers and pixels can be
    // checked right after setHovered() without waiting for an animation.
    Motion::setReduceMotionOverride(true);
    applyApplicationLook(Look::dark);
    Host host;
    auto* card = new Swatch(Palette::surface, &host);
    card->setGeometry(40, 40, 200, 80);
    // The effect installs itself on the card in its constructor, as the next check confirms. The
    // widget then owns it, so it must not be deleted here.
    auto* effect = new CardShadowEffect(card, 12);
    QCOMPARE(card->graphicsEffect(), effect);
    QCOMPARE(effect->layers(), QList<ShadowLayer>(std::begin(Shadows::card), std::end(Shadows::card)));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The card is 80 high, so y 84 lies outside it but still inside the host window, where the
    // shadow falls.
    const QPoint below(100, 84); // 4 points under the card
    const int resting = pixelOf(card, below).lightness();
    QVERIFY(resting < Palette::background.resolve(Look::dark).lightness()); // the shadow darkens the window
    effect->setHovered(true);
    QCOMPARE(effect->layers(), QList<ShadowLayer>(std::begin(Shadows::cardHover), std::end(Shadows::cardHover)));
    QVERIFY(pixelOf(card, below).lightness() < resting);
    COMPARE_COLOR(pixelOf(card, {100, 40}), Palette::surface.resolve(Look::dark)); // the card is drawn over it
    effect->setHovered(false);
    QCOMPARE(pixelOf(card, below).lightness(), resting);
}

void TokensTest::springsSettleWithoutOvershoot_data()
{
    QTest::addColumn<MotionToken>("token");
    QTest::newRow("press") << Motion::press;
    QTest::newRow("hover") << Motion::hover;
    QTest::newRow("screen") << Motion::screen;
    QTest::newRow("entry") << Motion::entry;
    QTest::newRow("gentle") << Motion::gentle;
    QTest::newRow("fadeOut") << Motion::fadeOut;
    QTest::newRow("toggle") << Motion::toggle;
}

// Samples the curve at 101 points, from 0 to 1 in hundredths. It must start at 0, never fall back,
// never pass 1 and end at 1; the 1e-9 slack only absorbs floating-point noise.
void TokensTest::springsSettleWithoutOvershoot()
{
    QFETCH(MotionToken, token);
    const QEasingCurve curve = token.easing();
    qreal previous = curve.valueForProgress(0);
    QCOMPARE(previous, 0.0);
    for (int i = 1; i <= 100; ++i) {
        const qreal value = curve.valueForProgress(i / 100.0);
        QVERIFY(value >= previous - 1e-9);
        QVERIFY(value <= 1 + 1e-9);
        previous = value;
    }
    QVERIFY(qFuzzyCompare(previous, 1.0));
    // Each lasts what it says: a spring its response, a curve its duration.
    QCOMPARE(token.durationMs(), qRound(token.seconds * 1000));
}

void TokensTest::staggerAndTransitions()
{
    QVERIFY(Motion::press.durationMs() < Motion::hover.durationMs());
    QCOMPARE(Motion::toggle.durationMs(), 200);
    // The delay grows by 0.05 per index and stops at index 8: 7 gives 0.35, 8 gives 0.4, and 100
    // still gives 0.4, so late items in a long list do not wait longer and longer.
    const struct {
        int index;
        double delay;
    } delays[] = {{0, 0}, {1, 0.05}, {7, 0.35}, {8, 0.4}, {100, 0.4}};
    // One is added to both sides because qFuzzyCompare measures relative difference and is of no
    // use around zero, which is the delay of the first row.
    for (const auto& d : delays)
        QVERIFY2(qFuzzyCompare(1 + Motion::staggerDelay(d.index), 1 + d.delay), qPrintable(QString::number(d.index)));

    // The extra parentheses are required: the preprocessor does not treat braces as grouping, so
    // their commas would split the macro argument.
    QCOMPARE(Transitions::content(false), (TransitionPair{{0, 8, 4}, {0, -4, 4}}));
    QCOMPARE(Transitions::content(true), (TransitionPair{{0, 0, 0}, {0, 0, 0}}));
    QCOMPARE(Transitions::banner(false), (TransitionPair{{0, 4, 4}, {0, 2, 2}}));
    QCOMPARE(Transitions::staggeredEntry(false, false), (ViewTransition{0, 8, 4}));
    QCOMPARE(Transitions::staggeredEntry(false, true), (ViewTransition{0, 0, 0})); // invisible, not moved
    QCOMPARE(Transitions::staggeredEntry(true, false), Transitions::identity);
}

void TokensTest::reduceMotionSources()
{
    // The environment variable wins over the desktop; an override wins over both.
    qputenv("VIMBOKELVE_REDUCE_MOTION", "1");
    QVERIFY(Motion::reduceMotion());
    qputenv("VIMBOKELVE_REDUCE_MOTION", "0");
    QVERIFY(!Motion::reduceMotion());
    // The spy is created after the environment checks, so it counts only what the override calls
    // below cause.
    QSignalSpy changed(Motion::reduceMotionNotifier(), SIGNAL(changed(bool)));
    Motion::setReduceMotionOverride(true);
    QVERIFY(Motion::reduceMotion());
    // The variable still says 0, so the override flips the effective setting and is announced
    // once. Setting the same override again changes nothing and must stay silent.
    QCOMPARE(changed.size(), 1);
    Motion::setReduceMotionOverride(true);
    QCOMPARE(changed.size(), 1);
    // Dropping the override falls back to the variable, which is still 0, not to the last
    // override.
    Motion::setReduceMotionOverride(std::nullopt);
    QVERIFY(!Motion::reduceMotion());
    // The environment belongs to the whole process, so the variable is removed before later tests
    // run.
    qunsetenv("VIMBOKELVE_REDUCE_MOTION");
}

// Covers both paths of animateTo(). With motion reduced it sets the target before returning, with
// one callback; otherwise it starts an animation and leaves the value where it was until the event
// loop runs.
void TokensTest::reduceMotionMakesValuesJump()
{
    int changes = 0;
    MotionValue value(0, [&] { ++changes; }, nullptr);
    Motion::setReduceMotionOverride(true);
    value.animateTo(1, Motion::gentle);
    QCOMPARE(value.value(), 1.0);
    QVERIFY(!value.isAnimating());
    QCOMPARE(changes, 1);

    Motion::setReduceMotionOverride(false);
    value.animateTo(0, Motion::gentle);
    QVERIFY(value.isAnimating());
    QCOMPARE(value.value(), 1.0);
    QTRY_COMPARE(value.value(), 0.0);
    // One change came from the jump above, so more than two means that the animated move reported
    // at least two steps of its own and did not go straight to the end.
    QVERIFY(changes > 2);
    // A delayed move replaced before it starts never runs.
    value.animateTo(1, Motion::press, 10);
    value.jumpTo(0.5);
    // The pending animation is a child object of the value, so an empty child list shows that it
    // is gone. Only then does the unchanged 0.5 prove that the delayed move did not run later.
    QTRY_VERIFY(value.findChildren<QAbstractAnimation*>().isEmpty()); // gone with its delay
    QCOMPARE(value.value(), 0.5);
}

void TokensTest::clockedMotionCountsFromItsOrigin_data()
{
    QTest::addColumn<int>("age");   // how long before the start the motion began
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<bool>("moves"); // frames between the first and the end

    QTest::newRow("from now") << 0 << false << true;
    QTest::newRow("started late") << 100 << false << true;
    // The origin lies 50 ms past the full duration, so the first frame is already the last and
    // nothing moves.
    QTest::newRow("started after its end") << Motion::screen.durationMs() + 50 << false << false;
    QTest::newRow("reduce motion") << 0 << true << false;
}

// Runs a motion against a clock started earlier and records its frames while the thread is
// sometimes blocked. Progress must follow the time since the origin, not the number of frames
// delivered.
void TokensTest::clockedMotionCountsFromItsOrigin()
{
    QFETCH(int, age);
    QFETCH(bool, reduce);
    QFETCH(bool, moves);
    Motion::setReduceMotionOverride(reduce);
    const int duration = Motion::screen.durationMs();
    const QEasingCurve curve = Motion::screen.easing();
    QElapsedTimer origin;
    origin.start();
    QThread::msleep(ulong(age));
    struct Frame {
        qint64 before; // the clock when the event loop last had control
        qint64 at;
        qreal progress;
    };
    QList<Frame> frames;
    // The callback captures this and the frame list by reference, so both are declared before the
    // motion and outlive it.
    qint64 loopTurn = origin.elapsed();
    ClockedMotion motion([&](qreal progress) { frames.append({loopTurn, origin.elapsed(), progress}); }, nullptr);
    motion.start(Motion::screen, origin);
    // start() calls back synchronously, before any event loop turn, so the first state is not left
    // waiting for a timer.
    QCOMPARE(frames.size(), 1); // the first frame at once
    // Now and then the window's thread is busy for a while between frames.
    for (int turn = 0; motion.isRunning() && turn < 1000; ++turn) {
        // Turns 1, 4, 7 and so on block for 30 ms. A motion that advanced by a fixed step per
        // frame would fall behind the clock here.
        if (turn % 3 == 1)
            QThread::msleep(30);
        // Read after the sleep, so the blocked time is included in what the next frame has to
        // show.
        loopTurn = origin.elapsed();
        QTest::qWait(1);
    }
    QVERIFY(!motion.isRunning());
    // Rows without movement must produce exactly one frame, the finished one.
    QCOMPARE(frames.size() > 1, moves);
    // The end comes once, last, and not before its last frame is due (a frame before the end).
    QCOMPARE(frames.last().progress, 1.0);
    for (qsizetype i = 0; i + 1 < frames.size(); ++i)
        QVERIFY2(frames[i].progress < 1, qPrintable(QString::number(i)));
    if (moves)
        QVERIFY(frames.last().at >= duration - ClockedMotion::frameMs);
    // Each frame shows the motion at least as far as the clock since the origin says, however late it comes.
    for (const Frame& frame : frames)
        QVERIFY2(frame.progress >= curve.valueForProgress(std::min(1.0, qreal(frame.before) / duration)) - 1e-9,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(frame.before).arg(frame.progress)));
    Motion::setReduceMotionOverride(std::nullopt);
}

// Walks the icon table, rejecting a symbol listed twice and requiring a pixmap for each entry.
// Unknown names must give an empty file name and a null pixmap rather than a substitute.
void TokensTest::everySymbolHasItsDrawing()
{
    QSet<QString> symbols;
    for (const Icons::Entry& entry : Icons::table()) {
        const QString symbol = QString::fromLatin1(entry.symbol);
        QVERIFY2(!symbols.contains(symbol), entry.symbol);
        symbols.insert(symbol);
        QVERIFY2(!Icons::icon(symbol).pixmap(16, 16).isNull(), entry.symbol);
    }
    QVERIFY(Icons::file(QStringLiteral("no.such.symbol")).isEmpty());
    QVERIFY(Icons::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::red).isNull());
}

void TokensTest::symbolsAreTinted()
{
    const QColor tint = Palette::info.resolve(Look::dark);
    const QImage image = Icons::pixmap(QStringLiteral("terminal"), 22, tint, 2).toImage();
    // 22 points at a pixel ratio of 2 make 44 device pixels a side.
    QCOMPARE(image.size(), QSize(44, 44));
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed edge pixels are partly transparent, and their colour loses precision when
            // alpha is divided out, so only nearly opaque ones are compared with the tint.
            if (c.alpha() < 250)
                continue;
            ++drawn;
            COMPARE_COLOR(c, tint);
        }
    // Guards against a blank image, for which the loop above would compare nothing and pass.
    QVERIFY(drawn > 20);
}

VK_WIDGET_TEST_MAIN(TokensTest)
#include "test_tokens.moc"
