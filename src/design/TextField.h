#pragma once
#include "design/TintedBox.h"
#include "design/Typography.h"

#include <QMargins>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class TokenLabel;

// The one-line text field of every form, search and inline rename: the platform's frame gone, the text and
// placeholder in one font, `insets` inside a rounded rectangle filled and outlined with colour tokens. The outline
// takes the focus colour while the text has the focus. A symbol may stand before the text (a search field's glass)
// and parts after it (a clear button, a commit mark), all inside the box.
class TextField : public TintedBox {
    Q_OBJECT
public:
    struct Look {
        AdaptiveColor fill = Palette::surface;
        std::optional<AdaptiveColor> stroke = Palette::border;
        // The outline while the text has the focus; none keeps `stroke`.
        std::optional<AdaptiveColor> focusStroke = Palette::accent;
        qreal radius = 8;
        QMargins insets{10, 6, 10, 6};
        FontToken font = Typography::body;
        // The symbol before the text; none when empty.
        QString symbol;
        int symbolSize = 11;
        AdaptiveColor symbolTint = Palette::textTertiary;
        // Between the symbol, the text and the parts after it.
        int spacing = 6;
        // The line edit as tall as its line of text and a point above and below, without the room the style adds
        // around a line edit.
        bool tight = false;
        // The placeholder as a label at the text's leading edge, shown while the field is empty, rather than the
        // line edit's own, which stands 2 points further in.
        bool placeholderAtEdge = false;
    };

    TextField(const QString& placeholder, const Look& look, QWidget* parent = nullptr);
    // The form field on `fill`.
    TextField(const QString& placeholder, AdaptiveColor fill = Palette::surface, QMargins insets = {10, 6, 10, 6},
              QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // Shows `text` unless the field already holds it (the cursor stays where it is then).
    void setText(const QString& text);
    // Adds `part` after the text, inside the box.
    void addTrailing(QWidget* part);
    // The placeholder drawn at the text's leading edge; none unless the look asks for it.
    TokenLabel* placeholderLabel() const { return m_placeholder; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLineEdit* m_edit;
    QHBoxLayout* m_row;
    TokenLabel* m_placeholder = nullptr;
    std::optional<AdaptiveColor> m_stroke;
    std::optional<AdaptiveColor> m_focusStroke;
};
