// Colour swatches, font tokens, card shadows and the symbol table.
#include "Gallery.h"

#include "design/Icons.h"
#include "design/Palette.h"
#include "design/Shadows.h"
#include "design/Typography.h"

#include <QPainter>
#include <QWidget>

namespace {
// Widgets that paint once from a function, sized up front.
class Painted : public QWidget {
public:
    // The function is kept and run again on each paint event, after the page builder that made it
    // has returned. It must therefore capture by value and hold no reference to the builder's
    // locals.
    Painted(QSize size, std::function<void(QPainter&, QWidget*)> paint) : m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, this);
    }

private:
    std::function<void(QPainter&, QWidget*)> m_paint;
};

// The colour is resolved for the widget being painted. Font and pen stay changed in the painter
// afterwards, so a shape drawn next has to set its own pen.
void caption(QPainter& p, QWidget* w, const QRectF& r, const QString& text, const AdaptiveColor& color,
             FontToken font = Typography::small, int flags = Qt::AlignLeft | Qt::AlignTop)
{
    p.setFont(font.font());
    p.setPen(color.in(w));
    p.drawText(r, flags, text);
}

VK_GALLERY_PAGE("design-colors", [](const GalleryContext&) -> QWidget* {
    constexpr int columns = 6, cellW = 150, cellH = 84;
    const auto tokens = Palette::allTokens();
    // Division rounded up, so a last row that is only partly filled still gets its height: 13
    // tokens give (13 + 5) / 6 = 3 rows, 12 give 17 / 6 = 2.
    const int rows = int((tokens.size() + columns - 1) / columns);
    return new Painted(QSize(columns * cellW, rows * cellH), [tokens](QPainter& p, QWidget* w) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            // Tokens run left to right, then down: index 8 lands in column 2 of row 1, at x 300
            // and y 84. The 12 and 10 taken off leave the gaps between cells.
            const QRectF cell((int(i) % columns) * cellW, (int(i) / columns) * cellH, cellW - 12, cellH - 10);
            const QRectF swatch(cell.left(), cell.top(), cell.width(), 40);
            // The surface under a tint shows how it reads on a card.
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::surface.in(w));
            p.drawRoundedRect(swatch, 8, 8);
            p.setBrush(tokens[i].color->in(w));
            p.setPen(QPen(Palette::border.in(w), 1));
            // Moving the edge in by half a pixel puts the one-pixel line wholly inside the swatch;
            // on the edge itself it would straddle two pixels and blur under antialiasing.
            p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            caption(p, w, cell.adjusted(0, 44, 0, 0), QString::fromLatin1(tokens[i].name), Palette::textPrimary,
                    Typography::captionSemibold);
            const QColor c = tokens[i].color->in(w);
            // This form has no alpha in it, so a see-through colour gets its alpha appended below,
            // to two decimals.
            QString value = c.name(QColor::HexRgb);
            if (c.alphaF() < 1)
                value += QStringLiteral("  α %1").arg(c.alphaF(), 0, 'f', 2);
            caption(p, w, cell.adjusted(0, 60, 0, 0), value, Palette::textTertiary, Typography::small);
        }
    });
});

VK_GALLERY_PAGE("design-typography", [](const GalleryContext&) -> QWidget* {
    const auto fonts = Typography::allTokens();
    int height = 0;
    // The same step per font, line height plus 10, is used again while painting; if the two
    // differ, the rows no longer fit the widget. The extra 40 holds the letter-spacing row, which
    // ends at y + 28.
    for (const auto& f : fonts)
        height += QFontMetrics(f.token.font()).height() + 10;
    return new Painted(QSize(720, height + 40), [fonts](QPainter& p, QWidget* w) {
        int y = 0;
        for (const auto& f : fonts) {
            const QFont font = f.token.font();
            const QFontMetrics fm(font);
            caption(p, w, QRectF(0, y, 150, fm.height()), QString::fromLatin1(f.name), Palette::textTertiary,
                    Typography::small, Qt::AlignLeft | Qt::AlignVCenter);
            p.setFont(font);
            p.setPen(Palette::textPrimary.in(w));
            p.drawText(QRectF(160, y, 560, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Kelve your work · %1 px").arg(f.token.size));
            y += fm.height() + 10;
        }
        p.setFont(letterSpaced(Typography::sectionLabel.font(), 0.6));
        p.setPen(Palette::textTertiary.in(w));
        p.drawText(QRectF(160, y + 8, 560, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("RECENT PROJECTS"));
        caption(p, w, QRectF(0, y + 8, 150, 20), QStringLiteral("letter spacing 0.6"), Palette::textTertiary,
                Typography::small, Qt::AlignLeft | Qt::AlignVCenter);
    });
});

VK_GALLERY_PAGE("design-shadows", [](const GalleryContext&) -> QWidget* {
    return new Painted(QSize(600, 170), [](QPainter& p, QWidget* w) {
        const struct {
            const char* name;
            std::span<const ShadowLayer> layers;
        } presets[] = {{"Shadows.card", Shadows::card}, {"Shadows.cardHover", Shadows::cardHover}};
        for (int i = 0; i < 2; ++i) {
            // The cards start at x 20 and 310, which leaves 40 between them and 40 at the right
            // edge for the shadows to spread into.
            const QRectF card(20 + i * 290, 20, 250, 110);
            // Shadow first: the card is then filled over it with the same radius of 12, so the two
            // outlines match.
            Shadows::paint(p, card, 12, presets[i].layers, lookOf(w));
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::surface.in(w));
            p.drawRoundedRect(card, 12, 12);
            caption(p, w, card.adjusted(16, 14, -16, -14), QString::fromLatin1(presets[i].name), Palette::textPrimary,
                    Typography::headline);
            caption(p, w, card.adjusted(16, 40, -16, -14), QStringLiteral("A card on the window background"),
                    Palette::textSecondary, Typography::caption);
        }
    });
});

VK_GALLERY_PAGE("design-symbols", [](const GalleryContext&) -> QWidget* {
    constexpr int columns = 5, cellW = 200, cellH = 34;
    const auto table = Icons::table();
    const int rows = int((table.size() + columns - 1) / columns);
    return new Painted(QSize(columns * cellW, rows * cellH), [table](QPainter& p, QWidget* w) {
        for (size_t i = 0; i < table.size(); ++i) {
            const QRectF cell((int(i) % columns) * cellW, (int(i) / columns) * cellH, cellW - 8, cellH - 6);
            Icons::paint(p, QRectF(cell.left(), cell.top() + 3, 18, 18), QString::fromLatin1(table[i].symbol),
                         Palette::textPrimary.in(w));
            // Text starts at 26, 8 past the 18-wide symbol, and ends at 192, the right edge of the
            // cell. The second line starts at 13, so both fit in the cell's height of 28.
            caption(p, w, QRectF(cell.left() + 26, cell.top(), cellW - 34, 14), QString::fromLatin1(table[i].symbol),
                    Palette::textPrimary, Typography::small);
            caption(p, w, QRectF(cell.left() + 26, cell.top() + 13, cellW - 34, 14),
                    QString::fromLatin1(table[i].file), Palette::textTertiary, Typography::small);
        }
    });
});
}
