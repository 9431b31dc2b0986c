/*
 * Builds the strips that report a project's state and the row that suggests a change. A strip's
 * kind decides everything about it: the look comes from one lookup, the constructor then lays out
 * icon, text and button, and the button's click is passed on as the strip's own signal. The
 * conflict strip alone has a button label that follows the naming style, so it is the one that
 * listens to the settings. The row is painted by hand, and its size and its drawing rest on the
 * same constants.
 */
#include "screens/project/StatusBanners.h"

#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/TintedStrip.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// `name` becomes the strip's object name and also the stem of its button's, such as
// "conflictBannerButton".
struct StripLook {
    AdaptiveColor fill;
    const char* symbol;
    AdaptiveColor tint;
    const char* name;
};

// The switch has no default, so compilers that check enum switches can point out a new kind. The
// last return covers a value outside the enumerators.
StripLook lookOf(StatusBanner::Kind kind)
{
    switch (kind) {
    case StatusBanner::Kind::gitError:
        return {Palette::dangerSubtle, "exclamationmark.triangle.fill", Palette::danger, "gitErrorBanner"};
    case StatusBanner::Kind::conflict:
        return {Palette::warningSubtle, "exclamationmark.triangle.fill", Palette::warning, "conflictBanner"};
    case StatusBanner::Kind::pausedWork:
        return {Palette::infoSubtle, "pause.circle.fill", Palette::info, "pausedWorkBanner"};
    }
    return {Palette::infoSubtle, "", Palette::info, ""};
}

// Shared by sizeHint() and paintEvent(): a change here moves the drawing and the reserved room
// together.
constexpr int rowPadX = 16;
constexpr int rowPadY = 10;
constexpr int rowSpacing = 6;
constexpr int paperplaneSize = 12;
constexpr int chevronSize = 11;

} // namespace

StatusBanner::StatusBanner(Kind kind, AppSettings* settings, QWidget* parent)
    : TintedStrip(lookOf(kind).fill, parent), m_kind(kind), m_settings(settings)
{
    // Looked up a second time because the base class needed the fill before the constructor body
    // could hold a local.
    const StripLook look = lookOf(kind);
    setObjectName(QString::fromLatin1(look.name));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QString::fromLatin1(look.symbol), 14, look.tint, this));

    // Records each label as it is made. texts() returns them in that order, so lines must be
    // created top to bottom.
    const auto line = [this](const QString& text, AdaptiveColor color, const FontToken& font) {
        auto* label = new TokenLabel(text, color, font, this);
        label->setWordWrap(true);
        m_lines << label;
        return label;
    };
    QString buttonText;
    switch (kind) {
    case Kind::gitError:
        // Starts empty and waits for setMessage(). The other kinds leave m_message null.
        m_message = line({}, Palette::textPrimary, Typography::captionSemibold);
        row->addWidget(m_message, 1);
        buttonText = QStringLiteral("Try Again");
        break;
    // buttonText stays empty here, since refresh() at the end of the constructor supplies the
    // label.
    case Kind::conflict: {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(
            line(QStringLiteral("Some files need your attention"), Palette::textPrimary, Typography::captionSemibold));
        column->addWidget(line(QStringLiteral("You and someone else changed the same files. Let\u2019s sort it out."),
                               Palette::textSecondary, Typography::caption));
        // The stretch gives the text all spare width, which keeps the button at the right edge.
        row->addLayout(column, 1);
        break;
    }
    case Kind::pausedWork:
        row->addWidget(line(QStringLiteral("You have paused work waiting to be restored"), Palette::textPrimary,
                            Typography::captionSemibold),
                       1);
        buttonText = QStringLiteral("Pick back up");
        break;
    }
    m_button = new StyledButton(kind == Kind::conflict ? ButtonStyle::primary : ButtonStyle::secondary, buttonText,
                                this);
    m_button->setObjectName(QString::fromLatin1(look.name) + QStringLiteral("Button"));
    connect(m_button, &StyledButton::clicked, this, &StatusBanner::actionClicked);
    row->addWidget(m_button);

    if (kind == Kind::conflict && settings)
        connect(settings, &AppSettings::namingStyleChanged, this, &StatusBanner::refresh);
    // Must come after m_button is created, because refresh() uses it without a check.
    refresh();
}

void StatusBanner::refresh()
{
    // The other kinds keep the fixed label they were built with.
    if (m_kind != Kind::conflict)
        return;
    m_button->setTermText(Term::fixMixUp, namingStyleOf(m_settings));
    // Another naming style can make the label wider or narrower, so the layout has to ask for the
    // button's size again.
    m_button->updateGeometry();
}

void StatusBanner::setMessage(const QString& message)
{
    // Does nothing for kinds with fixed text, where m_message is null.
    if (m_message)
        m_message->setText(message);
}

QStringList StatusBanner::texts() const
{
    QStringList texts;
    for (const TokenLabel* label : m_lines)
        texts << label->text();
    return texts;
}

// ---- suggest a change

SuggestChangeRow::SuggestChangeRow(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("suggestChangeRow"));
    setText(QStringLiteral("Suggest a change to the team"));
    setFont(Typography::label.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);
}

// Adds up what paintEvent() places from left to right. The fixed parts make 16 + 12 + 6 + 6 + 11 +
// 16 = 67, so a text 180 wide gives 247. A font 17 high gives 17 + 20 = 37.
QSize SuggestChangeRow::sizeHint() const
{
    const QFontMetrics fm(font());
    const int width = rowPadX + paperplaneSize + rowSpacing + fm.horizontalAdvance(text()) + rowSpacing + chevronSize
        + rowPadX;
    return {width, std::max(fm.height(), paperplaneSize) + 2 * rowPadY};
}

void SuggestChangeRow::keyPressEvent(QKeyEvent* event)
{
    // The Enter key of the number pad arrives with KeypadModifier, so testing for no modifier
    // alone would miss it. Shift+Return and the like go on to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Equal to the size hint, so a layout does not squeeze the text into the chevron.
QSize SuggestChangeRow::minimumSizeHint() const
{
    return sizeHint();
}

void SuggestChangeRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline inside the edge pixels; on the bare
    // rectangle half of it would fall outside the widget.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, Palette::accentSubtle.in(this),
                    QPen(Palette::accent.opacity(0.15).in(this), 1));

    const qreal middle = height() / 2.0;
    Icons::paint(p, QRectF(rowPadX, middle - paperplaneSize / 2.0, paperplaneSize, paperplaneSize),
                 QStringLiteral("paperplane.fill"), Palette::accent.in(this));
    const int textX = rowPadX + paperplaneSize + rowSpacing;
    p.setPen(Palette::textPrimary.in(this));
    p.setFont(font());
    // The text ends one spacing before the chevron: at width 300 it runs from 34 to 267 and the
    // chevron starts at 273.
    p.drawText(QRect(textX, 0, width() - textX - rowPadX - chevronSize - rowSpacing, height()),
               Qt::AlignVCenter | Qt::AlignLeft, withoutDirectionControls(text()));
    Icons::paint(p, QRectF(width() - rowPadX - chevronSize, middle - chevronSize / 2.0, chevronSize, chevronSize),
                 QStringLiteral("chevron.right"), Palette::textTertiary.in(this));
    // Painted last so that the box does not cover it.
    m_focusRing->paint(p, rect(), 11);
}
