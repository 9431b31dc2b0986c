#pragma once
#include "design/Palette.h"
#include "design/Typography.h"
#include "projects/SettingsChoices.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class StyledButton;
class SymbolView;
class MotionValue;
class TokenText;
enum class ButtonStyle;

// A sheet: a window-modal dialog on the background token, deleted when closed. Of a fixed size, or with a height
// of 0 of a fixed width and as tall as its content. Return clicks the default button while it is shown and
// enabled; Escape clicks the escape button, or rejects without one, unless the sheet has no cancel action now.
class SheetFrame : public QDialog {
    Q_OBJECT
public:
    SheetFrame(QSize size, QWidget* parent = nullptr);

    // The column the content goes into, 28 points inside on every side.
    QVBoxLayout* column() const { return m_column; }
    void setDefaultButton(QAbstractButton* button) { m_default = button; }
    QAbstractButton* defaultButton() const { return m_default; }
    void setEscapeButton(QAbstractButton* button) { m_escape = button; }
    QAbstractButton* escapeButton() const { return m_escape; }
    // Whether Escape closes the sheet: only while it shows a cancel action.
    void setEscapeCancels(bool cancels) { m_escapeCancels = cancels; }
    bool escapeCancels() const { return m_escapeCancels; }
    // Sets the height to `height`, or taller while the content (an error, say) needs more.
    void fitHeight(int height);

    // The header: a symbol 8 points before the title (returned, for its text), the subtitle 6 points below,
    // then 20 points of space.
    TokenText* addHeader(const QString& symbol, AdaptiveColor tint, const QString& subtitle);
    // The bottom row at the trailing edge: "Cancel", which rejects, and the sheet's action button (returned),
    // which Return clicks.
    StyledButton* addButtonRow(ButtonStyle actionStyle, const QString& actionSymbol);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_column;
    QPointer<QAbstractButton> m_default;
    QPointer<QAbstractButton> m_escape;
    bool m_escapeCancels = true;
};

// Text in a font token and a colour token, resolved when drawn; wraps to the width it is given and, with a line
// limit, ends its last line with "…". Plain text only.
class TokenText : public QWidget {
    Q_OBJECT
public:
    TokenText(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }
    void setMaximumLines(int lines);
    // Where the last line allowed is cut: at its end (the default) or, say, in its middle.
    void setElideMode(Qt::TextElideMode mode);
    // Lines centred in the width instead of starting at the leading edge, and extra space between lines.
    void setCentred(bool centred);
    void setExtraLineSpacing(int points);
    // The lines drawn at the current width, the last one elided when cut.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList linesFor(int width) const;

    int lineStep() const;

    QString m_text;
    AdaptiveColor m_color;
    int m_maxLines = 0;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_centred = false;
    int m_extraLineSpacing = 0;
};

// A rounded rectangle filled (and optionally stroked 1 point) with colour tokens, holding its own layout; a radius
// of half the height or more draws a capsule.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, qreal radius, QWidget* parent = nullptr);
    void setFill(AdaptiveColor fill);
    AdaptiveColor fill() const { return m_fill; }
    void setStroke(std::optional<AdaptiveColor> stroke);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
    std::optional<AdaptiveColor> m_stroke;
    qreal m_radius;
};

// A small indeterminate progress indicator: an arc turning in a colour token.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int size, AdaptiveColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    // Shows or hides the spinner with an opacity transition (at once under reduce motion).
    void fade(bool shown);
    bool isFadingIn() const { return m_fadeShown; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_size;
    AdaptiveColor m_color;
    int m_angle = 0;
    QTimer m_timer;
    MotionValue* m_opacity = nullptr;
    bool m_fadeShown = false;
};

// Shows a spinner in place of a button's symbol while `busy` (the button keeps its size and text) and the
// symbol `idleSymbol` otherwise.
void setButtonBusy(StyledButton* button, bool busy, const QString& idleSymbol);
bool isButtonBusy(const StyledButton* button);

// A symbol and a text side by side, `spacing` apart, both aligned by `alignment`.
QHBoxLayout* symbolRow(SymbolView* symbol, QWidget* text, int spacing = 8, Qt::Alignment alignment = Qt::AlignVCenter);

// A notice: the symbol and the content 10 points apart, aligned at the top, 14 points inside a rounded
// rectangle of radius 8 filled with `fill`.
TintedBox* noticeBox(AdaptiveColor fill, SymbolView* symbol, QWidget* content);

// The first line of the notice that unsaved work will be put aside before a change, at a naming level.
QString workPutAsideNotice(NamingStyle style);
