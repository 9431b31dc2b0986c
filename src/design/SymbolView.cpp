/*
 * Paints one symbol over the whole widget, resolving the tint anew on each paint; the setters
 * store a value and request that paint.
 */
#include "design/SymbolView.h"

#include "design/Icons.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QHash>
#include <QStandardPaths>
#include <QPainter>
#include <QPixmapCache>

void SymbolView::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // The size does not depend on the symbol, so the layout need not be told.
    update();
}

void SymbolView::setTint(AdaptiveColor tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void SymbolView::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    Icons::paint(p, rect(), m_symbol, m_tint.in(this));
}

SymbolView::SymbolView(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass to the widget behind, so a symbol placed on something clickable does not
    // block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
