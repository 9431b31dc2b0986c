/*
 * Shows one term in the wording of the current naming style and, where the friendly wording
 * differs from git's, opens a popover with the git wording on hover. refresh() derives m_main,
 * m_dimmed and m_reveals from the term and the setting, and painting, size hints and hover
 * handling read only those results. It therefore has to run after a change to either input. Hover
 * passes from enterEvent() through the one-shot m_hoverTimer to openPopover(); leaving, hiding, or
 * a refresh that ends the reveal stops the timer and closes the popover.
 */
#include "design/TermText.h"

#include "design/GitHintRow.h"
#include "design/GitTermPopover.h"
#include "design/Shadows.h"
#include "projects/AppSettings.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The underline sits 2.5 points below the text's frame, 1 point high.
constexpr int kUnderlineRoom = 4;
}

TermText::TermText(Term term, AppSettings* settings, QWidget* parent)
    : QWidget(parent), m_term(term), m_settings(settings)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(hoverDelay);
    connect(&m_hoverTimer, &QTimer::timeout, this, &TermText::openPopover);
    // Without settings there is no signal to follow, and refresh() stays at the vimbo style.
    if (settings)
        connect(settings, &AppSettings::namingStyleChanged, this, &TermText::refresh);
    refresh();
}

// The popover is created without passing this widget as its parent, so it is closed here
// explicitly.
TermText::~TermText() { closePopover(); }

void TermText::setTerm(Term term)
{
    if (term == m_term)
        return;
    m_term = term;
    refresh();
}

void TermText::setTextColor(std::optional<AdaptiveColor> color)
{
    // An empty optional returns the text to the palette's foreground colour.
    m_color = color;
    update();
}

void TermText::refresh()
{
    const NamingStyle level = m_settings ? m_settings->namingStyle() : NamingStyle::vimbo;
    m_main.clear();
    m_dimmed.clear();
    switch (level) {
    case NamingStyle::vimbo: m_main = vimboText(m_term); break;
    case NamingStyle::git: m_main = gitText(m_term); break;
    case NamingStyle::both: {
        // The combined text is cut at its first " (": "abc (de)" gives "abc" and " (de)", the
        // space staying with the dimmed part so that the two join back into the whole. Without a
        // bracket all of it is main text.
        const QString whole = text(m_term, NamingStyle::both);
        const qsizetype split = whole.indexOf(QStringLiteral(" ("));
        m_main = split < 0 ? whole : whole.left(split);
        m_dimmed = split < 0 ? QString() : whole.mid(split);
        break;
    }
    }
    // Compared in lower case, so wordings that differ only in capitals get neither underline nor
    // popover.
    m_reveals = level == NamingStyle::vimbo && vimboText(m_term).toLower() != gitText(m_term).toLower();
    if (!m_reveals) {
        m_hoverTimer.stop();
        closePopover();
    }
    setToolTip(QString());
    updateGeometry();
    update();
}

QSize TermText::sizeHint() const
{
    const QFontMetrics fm(font());
    // Both parts are measured as one string, with one pixel to spare.
    return {fm.horizontalAdvance(m_main + m_dimmed) + 1, fm.height() + kUnderlineRoom};
}

QSize TermText::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    // A layout may squeeze the word down to the width of an ellipsis; paintEvent() then cuts the
    // text to fit.
    return {fm.horizontalAdvance(QStringLiteral("…")), fm.height() + kUnderlineRoom};
}

void TermText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const QColor color = m_color ? m_color->in(this) : palette().color(foregroundRole());
    const int available = width();
    // One line: the text is cut with an ellipsis where the room ends.
    QString main = m_main;
    QString dimmed = m_dimmed;
    // The dimmed part gives way first. With 100 available, a main part of 70 and a dimmed part of
    // 50, the dimmed part is cut to 30; a main part of 120 is itself cut to 100 and the dimmed
    // part is dropped.
    if (fm.horizontalAdvance(main + dimmed) > available) {
        if (fm.horizontalAdvance(main) > available) {
            main = fm.elidedText(main, Qt::ElideRight, available);
            dimmed.clear();
        } else {
            dimmed = fm.elidedText(dimmed, Qt::ElideRight, available - fm.horizontalAdvance(main));
        }
    }
    // drawText() with a point takes the baseline, so the ascent puts the top of the font at the
    // widget's top edge.
    const qreal baseline = fm.ascent();
    p.setPen(color);
    p.drawText(QPointF(0, baseline), main);
    if (!dimmed.isEmpty()) {
        p.setOpacity(0.55);
        p.drawText(QPointF(fm.horizontalAdvance(main), baseline), dimmed);
        p.setOpacity(1);
    }
    if (m_reveals) {
        QPen pen(Palette::textTertiary.opacity(0.28).in(this), 1, Qt::CustomDashLine, Qt::RoundCap);
        // Dash lengths count in pen widths, here 1. The round caps add half a width at both ends,
        // so a dash looks 2.5 long and a gap 1.5.
        pen.setDashPattern({1.5, 2.5});
        p.setPen(pen);
        // The pen is centred on y: the line covers 2.5 to 3.5 below the font height, which fits in
        // the 4 of kUnderlineRoom.
        const qreal y = fm.height() + 2.5 + 0.5;
        const qreal right = std::min<qreal>(available, fm.horizontalAdvance(main));
        p.drawLine(QPointF(0, y), QPointF(right, y));
    }
}

void TermText::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!m_reveals)
        return;
    m_hoverTimer.start();
}

void TermText::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hoverTimer.stop();
    closePopover();
}

void TermText::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_hoverTimer.stop();
    closePopover();
}

void TermText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void TermText::openPopover()
{
    // Checked again because this runs a delay after the pointer entered.
    if (!m_reveals || !isVisible())
        return;
    closePopover();
    auto* popover = new GitTermPopover(gitText(m_term).toLower(), hint(m_term));
    // The popover deletes itself when closed, by whatever route; m_popover is a QPointer and turns
    // null with it.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    const QFontMetrics fm(font());
    // The popover is placed against the word itself in screen coordinates, not against the empty
    // space of a widget wider than its text.
    const QRect word(mapToGlobal(QPoint(0, 0)), QSize(std::min(width(), fm.horizontalAdvance(m_main)), height()));
    popover->showFor(word);
    m_popover = popover;
}

void TermText::closePopover()
{
    if (m_popover) {
        m_popover->close();
        m_popover->deleteLater();
    }
    m_popover = nullptr;
}
