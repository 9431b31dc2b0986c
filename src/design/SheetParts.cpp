#include "design/SheetParts.h"

#include "design/Buttons.h"
#include "design/DiffContentView.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TokenLabel::TokenLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font.font());
    applyColor();
}

TokenLabel* wrappingText(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
{
    auto* label = new TokenLabel(text, color, font, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void TokenLabel::setColor(AdaptiveColor color)
{
    m_color = color;
    applyColor();
    update();
}

void TokenLabel::setMaximumLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

void TokenLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void TokenLabel::setExtraLineSpacing(int points)
{
    m_extraLineSpacing = points;
    updateGeometry();
    update();
}

void TokenLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        applyColor();
}

void TokenLabel::applyColor()
{
    const QColor wanted = m_color.in(this);
    if (palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
}

int TokenLabel::lineStep() const
{
    return QFontMetrics(font()).lineSpacing() + m_extraLineSpacing;
}

QStringList TokenLabel::linesFor(int width) const
{
    QStringList lines;
    const QString all = withoutDirectionControls(text());
    if (all.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    if (!wordWrap()) {
        // Unwrapped: each line of the text as it stands, the last one allowed holding the rest.
        const QStringList given = all.split(u'\n');
        for (qsizetype i = 0; i < given.size(); ++i) {
            if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
                lines << fm.elidedText(QStringList(given.mid(i)).join(u' '), m_elideMode, width);
                break;
            }
            lines << given[i];
        }
        return lines;
    }
    // A newline in the text starts a new line (QTextLayout breaks only at a line separator).
    QString laidOut = all;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last line allowed holds the rest of the text, cut with an ellipsis.
            const QString rest = laidOut.mid(line.textStart()).simplified();
            lines << fm.elidedText(rest, m_elideMode, width);
            break;
        }
        // Leading spaces are the text's own (an indent); a soft break leaves its space at the line's end.
        QString shown = laidOut.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    return lines;
}

QStringList TokenLabel::shownLines() const
{
    if (!laysOutLines())
        return text().isEmpty() ? QStringList() : text().split(u'\n');
    return linesFor(contentsRect().width());
}

int TokenLabel::heightForWidth(int width) const
{
    if (!laysOutLines())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int lines = int(linesFor(width - margins.left() - margins.right()).size());
    return (lines == 0 ? 0 : lines * lineStep() - m_extraLineSpacing) + margins.top() + margins.bottom();
}

QSize TokenLabel::sizeHint() const
{
    if (!laysOutLines())
        return QLabel::sizeHint();
    // Measured as the lines are laid out (fractional advances), so the text fits the width it asks for.
    const QFontMetricsF fm(font());
    int width = 0;
    for (const QString& line : text().split(u'\n'))
        width = std::max(width, int(std::ceil(fm.horizontalAdvance(line))));
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TokenLabel::minimumSizeHint() const
{
    if (!laysOutLines())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom()};
}

void TokenLabel::paintEvent(QPaintEvent* event)
{
    if (!laysOutLines()) {
        if (!hasDirectionControls(text())) {
            QLabel::paintEvent(event);
            return;
        }
        // Text from outside with direction controls is drawn without them, in the order it is stored.
        QPainter p(this);
        p.setFont(font());
        QPalette colours = palette();
        colours.setColor(foregroundRole(), m_color.in(this));
        style()->drawItemText(&p, contentsRect(), int(alignment()), colours, isEnabled(),
                              withoutDirectionControls(text()), foregroundRole());
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.in(this));
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = linesFor(area.width());
    const int textHeight = lines.isEmpty() ? 0 : int(lines.size()) * lineStep() - m_extraLineSpacing;
    int y = area.top() + fm.ascent();
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - textHeight) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, area.height() - textHeight);
    for (const QString& line : lines) {
        int x = area.left();
        if (alignment() & Qt::AlignHCenter)
            x += (area.width() - fm.horizontalAdvance(line)) / 2;
        else if (alignment() & Qt::AlignRight)
            x += area.width() - fm.horizontalAdvance(line);
        p.drawText(QPoint(x, y), line);
        y += lineStep();
    }
}

TermLabel::TermLabel(Term term, AppSettings* settings, AdaptiveColor color, const FontToken& font, QWidget* parent)
    : TokenLabel(::text(term, settings->namingStyle()), color, font, parent)
{
    connect(settings, &AppSettings::namingStyleChanged, this,
            [this, term, settings] { setText(::text(term, settings->namingStyle())); });
}

// ---- ErrorLine

ErrorLine::ErrorLine(const Look& look, QWidget* parent)
    : QWidget(parent),
      m_text(wrappingText(QString(), look.textColor, look.font)),
      m_hint(wrappingText(QString(), Palette::textTertiary, Typography::caption))
{
    m_text->setObjectName(QStringLiteral("errorText"));
    m_hint->setObjectName(QStringLiteral("errorHint"));
    m_hint->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QHBoxLayout* row = firstLineRow(new SymbolView(look.symbol, look.symbolSize, look.symbolColor), m_text, look.spacing);
    column->addLayout(row);
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(m_hint);
    column->addLayout(hintRow);
    if (look.centred) {
        // As wide as the sentence, between two stretches; the hint centred beneath it.
        m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->setStretchFactor(m_text, 0);
        row->insertStretch(0, 1);
        row->addStretch(1);
        m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    } else {
        hintRow->setContentsMargins(look.symbolSize + look.spacing, 0, 0, 0); // in line with the sentence
    }
}

void ErrorLine::setHint(const std::optional<QString>& hint)
{
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    resized();
}

void ErrorLine::setMessage(const std::optional<QString>& message)
{
    setText(message.value_or(QString()));
    setVisible(message.has_value());
}

void ErrorLine::setText(const QString& text)
{
    m_text->setText(text);
    resized();
}

void ErrorLine::resized()
{
    // The sentence sits in a nested row, which its label's change doesn't reach: a sheet that measures its content
    // right away gets the new height.
    for (QLayout* nested : layout()->findChildren<QLayout*>())
        nested->invalidate();
    layout()->invalidate();
    updateGeometry();
}

QString ErrorLine::text() const
{
    return m_text->text();
}

StyledButton* doneButton(QDialog* sheet)
{
    auto* button = new StyledButton(ButtonStyle::secondary, QStringLiteral("Done"), sheet);
    button->setObjectName(QStringLiteral("done"));
    QObject::connect(button, &QAbstractButton::clicked, sheet, &QDialog::reject);
    return button;
}

QWidget* centredState(const QString& symbol, int symbolSize, AdaptiveColor tint, int spacing,
                      const QList<QWidget*>& texts)
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addStretch();
    if (!symbol.isEmpty())
        column->addWidget(new SymbolView(symbol, symbolSize, tint), 0, Qt::AlignHCenter);
    for (QWidget* text : texts) {
        // Labels take the whole width and centre their lines, so a long sentence wraps instead of being cut.
        if (auto* label = qobject_cast<QLabel*>(text)) {
            label->setAlignment(Qt::AlignHCenter);
            label->setWordWrap(true);
            column->addWidget(label);
        } else {
            column->addWidget(text, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch();
    return state;
}

QWidget* loadingChangesState(int spinnerSize)
{
    auto* state = new QWidget;
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(new ProgressSpinner(spinnerSize, Palette::textSecondary), 0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(QStringLiteral("Loading changes..."), Palette::textTertiary, Typography::caption),
                      0, Qt::AlignHCenter);
    column->addStretch();
    return state;
}

DiffBody::DiffBody(QWidget* loading, QWidget* error, QLabel* errorText, QWidget* changes, DiffContentView* diff,
                   QWidget* empty, QWidget* parent)
    : QStackedWidget(parent), m_errorText(errorText), m_diff(diff)
{
    setObjectName(QStringLiteral("body"));
    for (QWidget* page : {loading, error, changes, empty})
        addWidget(page);
    setCurrentIndex(int(State::loading));
}

void DiffBody::showLines(QList<DiffLine> lines, qsizetype total)
{
    const bool none = lines.isEmpty();
    m_diff->setLines(std::move(lines), total);
    setCurrentIndex(int(none ? State::empty : State::changes));
}

void DiffBody::showError(const QString& sentence)
{
    m_errorText->setText(sentence);
    setCurrentIndex(int(State::error));
}

QString DiffBody::errorText() const
{
    return m_errorText->text();
}

QLabel* diffErrorText(AdaptiveColor color)
{
    auto* label = new TokenLabel(QString(), color, Typography::caption);
    label->setObjectName(QStringLiteral("errorText"));
    return label;
}

void DiffSheet::addBody(QVBoxLayout* column, DiffBody* body)
{
    m_body = body;
    column->addWidget(m_body, 1);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(doneButton(this));
    column->addLayout(buttons);
}

void DiffSheet::showLoadError(const QString& sentence)
{
    m_body->showError(QStringLiteral("Couldn’t load the changes. ") + sentence);
}

void DiffSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    if (!std::exchange(m_started, true) && m_body->state() == DiffBody::State::loading)
        loadChanges();
}
