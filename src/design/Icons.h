#pragma once
#include "design/Palette.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <span>

class QPainter;

// Symbols are named as the design names them ("checkmark.circle.fill"); one table maps each to a freedesktop icon
// name, drawn from the desktop's icon theme with Breeze as the fallback theme, tinted with a token colour.
namespace Icons {
struct Entry {
    const char* symbol;
    const char* freedesktop;
};
std::span<const Entry> table();

// The freedesktop name for a symbol; empty for an unknown symbol.
QString freedesktopName(const QString& symbol);
// Sets Breeze as the fallback theme (and as the theme when the platform names none). Called by the functions below.
void ensureTheme();
QIcon icon(const QString& symbol);
// The symbol at `size` × `size` device-independent pixels, every pixel in `tint` (keeping the icon's alpha).
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1);
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint);
}

// A symbol shown at a size in a token colour. The symbol name stays readable (symbol()) for tests.
class SymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
public:
    SymbolView(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    AdaptiveColor tint() const { return m_tint; }
    void setTint(AdaptiveColor tint);
    void setOpacity(qreal opacity);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    int m_size;
    AdaptiveColor m_tint;
    qreal m_opacity = 1;
};
