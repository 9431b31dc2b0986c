#pragma once
#include "design/Palette.h"
#include "design/Typography.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

#include <QLabel>

// Text in a font token and a colour token that follows the appearance (also when moved to another parent).
// Always plain text, and a QLabel, so accessibility tools read it. One line by default; with word wrap it wraps to
// the width it is given (at word boundaries, or anywhere in a word longer than the width), and with a line limit
// its last line holds the rest of the text, cut where the elide mode says. text() is always the whole text.
class TokenLabel : public QLabel {
    Q_OBJECT
public:
    TokenLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent = nullptr);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maxLines; }
    // Where the last line allowed is cut: at its end (the default) or, say, in its middle.
    void setElideMode(Qt::TextElideMode mode);
    // Extra space between wrapped lines.
    void setExtraLineSpacing(int points);
    // The lines drawn at the current width, the last one elided when cut.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return laysOutLines() || QLabel::hasHeightForWidth(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void applyColor();

private:
    // Wrapped or line-limited text is laid out and drawn here; a plain single line is QLabel's.
    bool laysOutLines() const { return wordWrap() || m_maxLines > 0; }
    QStringList linesFor(int width) const;
    int lineStep() const;

    AdaptiveColor m_color;
    int m_maxLines = 0;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    int m_extraLineSpacing = 0;
};

// A token text that wraps to the width it is given, its lines from the top-left corner.
TokenLabel* wrappingText(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent = nullptr);
