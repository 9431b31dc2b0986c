/*
 * Provides the timeline's search field with its filter chips, the strip shown during a refresh,
 * and the panel that stands in for the rows. The search bar separates changes made by the user,
 * which it signals, from changes made through its setters, which it does not. The refresh strip
 * and the state panel paint their own text around a child spinner, so the spinner's position in
 * resizeEvent() and the text's in paintEvent() have to agree. The panel works out its texts at
 * each paint from the mode and the naming style.
 */
#include "screens/project/TimelineBars.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/ProgressSpinner.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "design/SymbolButton.h"
#include "design/TextField.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

FilterChip::FilterChip(CommitTypeFilter filter, QWidget* parent)
    : QAbstractButton(parent)
    , m_filter(filter)
{
    setText(toString(filter));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // With tab focus a mouse click does not move the keyboard out of the search field.
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
}

// Leaves 10 points at either side of the text and 5 above and below it: a name 40 points wide
// makes a chip 60 wide. The font has to be the one paintEvent() uses.
QSize FilterChip::sizeHint() const
{
    const QFontMetrics fm(Typography::captionSemibold.font());
    return {fm.horizontalAdvance(text()) + 20, fm.height() + 10};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, QRectF(rect()), 6, (isChecked() ? Palette::accent : Palette::surfaceHover).in(this));
    p.setFont(Typography::captionSemibold.font());
    p.setPen(isChecked() ? QColor(Qt::white) : Palette::textSecondary.in(this));
    p.drawText(rect(), Qt::AlignCenter, text());
    m_focusRing->paint(p, rect(), 5);
}

TimelineSearchBar::TimelineSearchBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timelineSearchBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 4, 28, 4);
    column->setSpacing(8);

    auto* field = new TextField(QStringLiteral("Search timeline..."),
                                TextField::Look{.focusStroke = std::nullopt,
                                                .insets = {12, 8, 12, 8},
                                                .symbol = QStringLiteral("magnifyingglass"),
                                                .symbolSize = 13,
                                                .spacing = 8,
                                                .tight = true},
                                this);
    m_field = field->edit();
    m_field->setObjectName(QStringLiteral("timelineSearchField"));
    auto* clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, Palette::textTertiary, this);
    clear->setObjectName(clear->symbol());
    clear->setFixedSize(clear->sizeHint() - QSize(2, 2));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear = clear;
    // The field starts empty, so there is nothing to clear yet; textChanged brings the button in
    // and takes it away.
    m_clear->setVisible(false);
    field->addTrailing(m_clear);
    column->addWidget(field);

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    for (CommitTypeFilter filter : allCommitTypeFilters()) {
        auto* chip = new FilterChip(filter, this);
        // m_filter still has its initial value here, so the chip for "all" starts out selected.
        chip->setChecked(filter == m_filter);
        chipRow->addWidget(chip);
        m_chips.append(chip);
        // A checkable button flips its state before it sends clicked, so a press on the selected
        // chip has just unchecked it. setFilter() checks it again and unchecks the others.
        // filterChosen goes out even when the filter is the one already set.
        connect(chip, &QAbstractButton::clicked, this, [this, filter] {
            setFilter(filter); // pressing the selected chip changes nothing
            Q_EMIT filterChosen(filter);
        });
    }
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    // textChanged also follows setText() and clear(), so the clear button is right however the
    // text came to change.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    // QLineEdit sends textEdited for the user's edits but not for setText(), so text set by the
    // program is not reported back as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &TimelineSearchBar::textEdited);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_field->clear();
        // clear() is a change by the program and sends no textEdited from the field, so the bar
        // has to report the empty text itself.
        Q_EMIT textEdited(QString());
    });
}

QString TimelineSearchBar::text() const
{
    return m_field->text();
}

// QLineEdit::setText() moves the cursor to the end and drops the selection and the undo history.
// Skipping an equal text keeps them when the text just typed is handed back to the bar.
void TimelineSearchBar::setText(const QString& text)
{
    if (m_field->text() != text)
        m_field->setText(text);
}

// Makes the chips exclusive by writing the state of each one. setChecked() does not send clicked,
// so no filterChosen results from it.
void TimelineSearchBar::setFilter(CommitTypeFilter filter)
{
    m_filter = filter;
    for (FilterChip* chip : m_chips)
        chip->setChecked(chip->filter() == filter);
}

void TimelineSearchBar::showEvent(QShowEvent*)
{
    m_field->setFocus(Qt::OtherFocusReason);
}

namespace {
// The measuring in contentLeft() and the drawing in paintEvent() share these values; a size or
// text changed in just one of them would put the content off centre.
const QString refreshText = QStringLiteral("Refreshing timeline…");
constexpr int refreshSymbolSize = 10;
constexpr int refreshSpacing = 6;
} // namespace

TimelineRefreshBar::TimelineRefreshBar(QWidget* parent)
    : QWidget(parent)
    , m_spinner(new ProgressSpinner(refreshSymbolSize, Palette::accent, this))
{
    setObjectName(QStringLiteral("timelineRefreshBar"));
    m_spinner->setObjectName(QStringLiteral("timelineRefreshSpinner"));
    m_spinner->setSwingingSymbol(QStringLiteral("arrow.trianglehead.2.counterclockwise"));
    // The strip fades with the symbol's swing.
    connect(m_spinner, &ProgressSpinner::swingChanged, this, qOverload<>(&QWidget::update));
}

bool TimelineRefreshBar::isPulsing() const
{
    return m_spinner->isTurning();
}

qreal TimelineRefreshBar::phase() const
{
    return m_spinner->swing();
}

// The caption's line with 8 points above and below it.
QSize TimelineRefreshBar::sizeHint() const
{
    return {200, QFontMetrics(Typography::caption.font()).height() + 16};
}

// Centres symbol, gap and text as one piece. In a strip 300 wide with a text of 104 the piece is
// 10 + 6 + 104 = 120 wide, so the symbol starts at 90 and the text at 106.
qreal TimelineRefreshBar::contentLeft() const
{
    const int textWidth = QFontMetrics(Typography::caption.font()).horizontalAdvance(refreshText);
    return (width() - (refreshSymbolSize + refreshSpacing + textWidth)) / 2.0;
}

// The spinner is a child widget and stays where it was put, so it has to be moved with each new
// size; the text finds its place when painted.
void TimelineRefreshBar::resizeEvent(QResizeEvent*)
{
    m_spinner->move(qRound(contentLeft()), qRound((height() - refreshSymbolSize) / 2.0));
}

void TimelineRefreshBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from 0.5 at rest to 1 at the height of a swing. It covers the strip and the text but
    // not the spinner, which paints itself.
    p.setOpacity(0.5 + 0.5 * phase());
    p.fillRect(rect(), Palette::accentSubtle.opacity(0.6).in(this));
    const QFont font = Typography::caption.font();
    const int textWidth = QFontMetrics(font).horizontalAdvance(refreshText);
    p.setFont(font);
    p.setPen(Palette::accent.in(this));
    p.drawText(QRectF(contentLeft() + refreshSymbolSize + refreshSpacing, 0, textWidth + 2, height()),
               Qt::AlignLeft | Qt::AlignVCenter, refreshText);
}

TimelineStatePanel::TimelineStatePanel(AppSettings* settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_spinner(new ProgressSpinner(16, Palette::textTertiary, this))
{
    setObjectName(QStringLiteral("timelineState"));
    m_spinner->setObjectName(QStringLiteral("timelineLoadingSpinner"));
    // The settings may be null; the panel then does not follow changes of the naming style. A
    // repaint is enough for a change, because texts() asks for the style anew.
    if (settings)
        connect(settings, &AppSettings::namingStyleChanged, this, qOverload<>(&QWidget::update));
}

void TimelineStatePanel::setMode(Mode mode)
{
    m_mode = mode;
    // The spinner turns only while it can be seen: a hidden one would wake the window for nothing.
    m_spinner->setVisible(m_mode == Mode::loading);
    // sizeHint() depends on the mode, 288 points high when empty and 186 otherwise, so the layout
    // has to ask again. m_mode is set before this.
    updateGeometry();
    update();
}

void TimelineStatePanel::resizeEvent(QResizeEvent*)
{
    // A spinner at 0.8 of the usual 20 points, 48 points down, centred.
    m_spinner->move(int(width() / 2.0 - m_spinner->width() / 2.0), 48);
}

// Loading has one text, the other modes have two; paintEvent() indexes the list on that basis. The
// second text of the empty state holds a line break, at which paintEvent() splits it.
QStringList TimelineStatePanel::texts() const
{
    switch (m_mode) {
    case Mode::loading:
        return {QStringLiteral("Loading timeline...")};
    case Mode::noMatch:
        return {QStringLiteral("No matching entries"), QStringLiteral("Try a different search or filter.")};
    case Mode::empty:
        break;
    }
    const NamingStyle style = namingStyleOf(m_settings);
    return {text(Term::noTimelineYet, style),
            QStringLiteral("Kelve your work to start building a timeline.\nEvery snapshot you save appears here.")};
}

QSize TimelineStatePanel::sizeHint() const
{
    // The empty state adds up its top margin, the square, the gap, room for the texts and the
    // bottom margin: 64 + 64 + 16 + 80 + 64 = 288.
    return {300, m_mode == Mode::empty ? 64 + 64 + 16 + 80 + 64 : 48 + 90 + 48};
}

void TimelineStatePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList lines = texts();
    const qreal cx = width() / 2.0;
    // The 48 below is the spinner's top as resizeEvent() sets it, so both have to move together.
    if (m_mode == Mode::loading) {
        // The caption 12 points below the spinner.
        const qreal y = 48 + m_spinner->height() + 12;
        p.setFont(Typography::caption.font());
        p.setPen(Palette::textTertiary.in(this));
        p.drawText(QRectF(0, y, width(), 18), Qt::AlignHCenter | Qt::AlignTop, lines[0]);
        return;
    }
    if (m_mode == Mode::noMatch) {
        // y walks down the panel: the symbol from 48 to 76, the headline from 84, and the hint 8
        // points below the headline.
        qreal y = 48;
        Icons::paint(p, QRectF(cx - 14, y, 28, 28), QStringLiteral("magnifyingglass"),
                     Palette::textTertiary.opacity(0.3).in(this));
        y += 28 + 8;
        const QFontMetrics headline(Typography::headline.font());
        p.setFont(Typography::headline.font());
        p.setPen(Palette::textTertiary.in(this));
        p.drawText(QRectF(0, y, width(), headline.height()), Qt::AlignHCenter | Qt::AlignTop, lines[0]);
        y += headline.height() + 8;
        p.setFont(Typography::caption.font());
        p.setPen(Palette::textTertiary.opacity(0.7).in(this));
        p.drawText(QRectF(0, y, width(), 18), Qt::AlignHCenter | Qt::AlignTop, lines[1]);
        return;
    }
    // The square runs from 64 to 128 with the 28-point clock 18 points inside it on each side, and
    // the headline starts at 144.
    qreal y = 64;
    const QRectF square(cx - 32, y, 64, 64);
    paintRoundedBox(p, square, 16, Palette::accentSubtle.in(this));
    Icons::paint(p, QRectF(cx - 14, y + 18, 28, 28), QStringLiteral("clock"), Palette::accent.in(this));
    y += 64 + 16;
    const QFontMetrics headline(Typography::headline.font());
    p.setFont(Typography::headline.font());
    p.setPen(Palette::textPrimary.in(this));
    p.drawText(QRectF(0, y, width(), headline.height()), Qt::AlignHCenter | Qt::AlignTop, lines[0]);
    y += headline.height() + 6;
    const QFont caption = Typography::caption.font();
    const QFontMetrics fm(caption);
    p.setFont(caption);
    p.setPen(Palette::textTertiary.in(this));
    // Each line gets a rectangle of the full width, so each is centred by itself.
    for (const QString& line : lines[1].split(QLatin1Char('\n'))) {
        p.drawText(QRectF(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += fm.height() + 2;
    }
}
