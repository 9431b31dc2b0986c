/*
 * Builds and paints a card with a tile and title, an introduction, numbered steps and two ways to
 * dismiss it. The constructor assembles the whole tree once from the static texts, and the small
 * widgets in the unnamed namespace draw the symbol tile, the step numbers and the close control.
 * Both buttons lead to the same stored callback. The card does not hide itself here: it reports
 * each show event through shown() and leaves the reaction to a dismissal to the callback.
 */
#include "screens/dashboard/OnboardingCard.h"

#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "screens/dashboard/DashboardCards.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A symbol centred on a rounded tile or a circle of a token colour.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString& symbol, int symbolSize, AdaptiveColor tint, AdaptiveColor fill, int side, qreal radius,
               QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_symbolSize(symbolSize), m_tint(tint), m_fill(fill), m_radius(radius)
    {
        // The size is fixed, so the centring in paintEvent depends only on side and symbolSize. A
        // symbol larger than the tile would be clipped at its edges.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path = roundedBox(rect(), m_radius);
        painter.fillPath(path, m_fill.in(this));
        // The conversion to QRectF comes before center() because the integer version rounds down.
        // For a 36-point tile it gives (18, 18), where QRect::center() would give (17, 17). A
        // 16-point symbol then covers 10 to 26 on both axes, with 10 points free on each side.
        const QPointF centre = QRectF(rect()).center();
        Icons::paint(painter, QRectF(centre - QPointF(m_symbolSize / 2.0, m_symbolSize / 2.0), QSizeF(m_symbolSize, m_symbolSize)),
                     m_symbol, m_tint.in(this));
    }

private:
    QString m_symbol;
    int m_symbolSize;
    AdaptiveColor m_tint;
    AdaptiveColor m_fill;
    qreal m_radius;
};

// The number of a step in a 20-point circle.
class StepNumber : public QWidget {
public:
    StepNumber(const QString& number, QWidget* parent) : QWidget(parent), m_number(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::infoSubtle.in(this));
        painter.drawEllipse(rect());
        painter.setFont(Typography::captionSemibold.font());
        painter.setPen(Palette::info.in(this));
        // The number is drawn with the info pen set just above. The NoPen used for the circle
        // would leave the text invisible.
        painter.drawText(rect(), Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

// The close control: "xmark" in a 24-point circle.
class CloseButton : public QAbstractButton {
public:
    // A bare QAbstractButton draws nothing itself, so the circle, the symbol and the focus ring
    // all come from paintEvent. The accessible name stands in for the text that the button doesn't
    // have.
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("onboardingClose"));
        setAccessibleName(QStringLiteral("Close"));
        setFixedSize(24, 24);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surfaceHover.in(this));
        painter.drawEllipse(rect());
        // The symbol is centred by hand: 7 + 10 + 7 fills the fixed 24 points. A change of the
        // button's size has to change this rectangle too.
        Icons::paint(painter, QRectF(7, 7, 10, 10), QStringLiteral("xmark"), Palette::textTertiary.in(this));
        m_focusRing->paint(painter, rect(), 11);
    }
    // Activation keys go through animateClick(), which shows the button pressed for a moment and
    // then emits clicked, so a key press ends in the same connection as the mouse. Other keys stay
    // with the base class.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isActivationKey(event))
            animateClick();
        else
            QAbstractButton::keyPressEvent(event);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

} // namespace

const QString OnboardingCard::title = QStringLiteral("Getting started with VimboKelve");
const QString OnboardingCard::introduction =
    QStringLiteral("VimboKelve saves snapshots of your project so you can always go back if something breaks. Think "
                   "of it like an undo button for your entire project.");
// The position in this list decides both the number shown and the object name: the first entry is
// drawn as 1 and named onboardingStep1. Inserting or moving an entry therefore renames the labels
// after it.
const QStringList OnboardingCard::steps = {
    QStringLiteral("Open or create a project folder — VimboKelve will start tracking changes right away."),
    QStringLiteral("Make changes to your files, then tap “Kelve it” to save a snapshot you can return to any time."),
    QStringLiteral("Browse your timeline to see every snapshot and restore any version in one click."),
    QStringLiteral("Want smarter descriptions? Add an AI key in Settings — totally optional, but it automatically "
                   "writes a summary of your changes when you kelve."),
    QStringLiteral("Keep your work safe in the cloud by connecting to GitHub in Settings."),
};

// onDismiss must hold a callable, since the buttons call it without a check and an empty
// std::function throws when called.
OnboardingCard::OnboardingCard(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("onboardingCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    // The automatic spacing is off, and the gaps between the sections are added one by one below
    // (13, 10 and 14 points), because they differ.
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(new SymbolTile(QStringLiteral("hand.wave.fill"), 16, Palette::info, Palette::infoSubtle, 36, 10, this),
                      0, Qt::AlignVCenter);
    auto* heading = new TokenLabel(title, Palette::textPrimary, Typography::headline, this);
    heading->setObjectName(QStringLiteral("onboardingTitle"));
    header->addWidget(heading, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width and so pushes the close button to the right edge.
    header->addStretch(1);
    m_close = new CloseButton(this);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(12);

    auto* intro = wrappingText(introduction, Palette::textSecondary, Typography::caption, this);
    intro->setObjectName(QStringLiteral("onboardingIntroduction"));
    column->addWidget(intro);
    column->addSpacing(10);

    auto* list = new QVBoxLayout();
    list->setSpacing(8);
    for (int i = 0; i < steps.size(); ++i) {
        auto* step = new QHBoxLayout();
        step->setSpacing(10);
        // The index counts from 0 and the number shown from 1. Top alignment keeps the circle
        // beside the first line when the text wraps.
        step->addWidget(new StepNumber(QString::number(i + 1), this), 0, Qt::AlignTop);
        auto* text = wrappingText(steps[i], Palette::textSecondary, Typography::caption, this);
        text->setObjectName(QStringLiteral("onboardingStep%1").arg(i + 1));
        // The stretch factor of 1 gives the text all the width that the number leaves, so the
        // wrapped lines of the steps share one left edge.
        step->addWidget(text, 1, Qt::AlignTop);
        list->addLayout(step);
    }
    column->addLayout(list);
    column->addSpacing(14);

    m_gotIt = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Got it!"), this);
    m_gotIt->setObjectName(QStringLiteral("onboardingGotIt"));
    column->addWidget(m_gotIt, 0, Qt::AlignLeft);

    // The callback runs inside the button's clicked signal and is stored in the card, so the card
    // has to outlive the call. An owner that removes the card in response should defer the
    // deletion, for example with deleteLater().
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_onDismiss(); });
    connect(m_gotIt, &QAbstractButton::clicked, this, [this] { m_onDismiss(); });
}

void OnboardingCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the path is moved in by half of that. On a card 400
    // wide the line runs from 0.5 to 399.5 and covers 0 to 1 and 399 to 400; without the inset its
    // outer half would be clipped.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path = roundedBox(card, 16);
    painter.fillPath(path, Palette::background.in(this));
    painter.setPen(QPen(Palette::info.opacity(0.25).in(this), 1));
    // No brush is set on this painter, so drawPath only strokes the border and leaves the fill
    // below it untouched.
    painter.drawPath(path);
}

// Qt also sends show events when a minimised window is restored, so shown() can be emitted more
// than once for the same card.
void OnboardingCard::showEvent(QShowEvent*)
{
    Q_EMIT shown();
}
