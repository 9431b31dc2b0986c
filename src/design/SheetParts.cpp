#include "design/SheetParts.h"

#include "design/Buttons.h"
#include "design/DiffContentView.h"
#include "design/Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QtMath>
#include <utility>

TokenLabel::TokenLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font.font());
    applyColor();
}

void TokenLabel::setColor(AdaptiveColor color)
{
    m_color = color;
    applyColor();
}

void TokenLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    if (mode != Qt::ElideNone) {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    update();
}

void TokenLabel::paintEvent(QPaintEvent* event)
{
    if (m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), m_elideMode, r.width());
    style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void TokenLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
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

namespace {
constexpr int spokes = 8;
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_size / 2.0;
    const qreal thickness = std::max(1.5, m_size / 9.0);
    QColor colour = Palette::textSecondary.in(this);
    for (int i = 0; i < spokes; ++i) {
        const int age = (m_step - i + spokes) % spokes;
        colour.setAlphaF(1.0 - 0.8 * age / (spokes - 1));
        painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / spokes;
        const QPointF direction(qSin(angle), -qCos(angle));
        painter.drawLine(direction * radius * 0.45, direction * (radius - thickness / 2));
    }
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
    column->addWidget(new Spinner(spinnerSize), 0, Qt::AlignHCenter);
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

void DiffBody::showLines(QList<DiffLine> lines)
{
    const bool none = lines.isEmpty();
    m_diff->setLines(std::move(lines));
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

// ---- MiddleElidedText

MiddleElidedText::MiddleElidedText(FontToken font, QWidget* parent) : QLabel(parent)
{
    setFont(font.font());
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MiddleElidedText::setContent(const QString& text, AdaptiveColor color)
{
    m_text = text;
    m_color = color;
    setAccessibleName(text);
    refresh();
}

void MiddleElidedText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void MiddleElidedText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void MiddleElidedText::refresh()
{
    QPalette pal = palette();
    const QColor color = m_color.in(this);
    if (pal.color(QPalette::WindowText) != color) {
        pal.setColor(QPalette::WindowText, color);
        setPalette(pal);
    }
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideMiddle, qMax(0, width()));
    if (shown != text())
        setText(shown);
}
