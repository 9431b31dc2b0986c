#pragma once
#include "design/Palette.h"
#include "design/TintedBox.h"
#include "design/Typography.h"
#include "projects/SettingsChoices.h"
#include "projects/Term.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include <QAbstractButton>
class ErrorLine;
class QHBoxLayout;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StyledButton;
class SymbolView;
class MotionValue;
class TokenLabel;
class AppSettings;
enum class ButtonStyle;

// What a sheet's header holds besides its title.
struct HeaderParts {
    QString symbol; // none: the title stands alone
    AdaptiveColor tint = Palette::accent;
    int symbolSize = 16;
    // After the title in its row (a count, a pill, a close button).
    QList<QWidget*> trailing;
    // Under the title, `lineGap` points apart: the subtitle, then any further line.
    QList<QWidget*> below;
    int lineGap = 6;
    // Space below the header, hidden with it (the bottom margin of the header's layout).
    int after = 20;
};

// A sheet's header, the one way to build one: the symbol 8 points before the title, then the trailing parts. A
// title that wraps takes the width left and has the symbol and parts on its first line; a one-line title keeps its
// width and shares the row's centre with them. The lines below follow; a line that doesn't wrap keeps its width
// at the leading edge. Object name "header"; the title is "title" unless it has a name.
QWidget* sheetHeader(QWidget* title, const HeaderParts& parts);

// A sheet: a window-modal dialog on the background token, deleted when closed. Of a fixed size, or with a height
// of 0 of a fixed width and as tall as its content. Return clicks the default button while it is shown and
// enabled; Escape clicks the escape button, or rejects without one, unless the sheet has no cancel action now.
class SheetFrame : public QDialog {
    Q_OBJECT
public:
    SheetFrame(QSize size, QWidget* parent = nullptr);

    // The column the content goes into, 28 points inside on every side.
    QVBoxLayout* column() const { return m_column; }
    // Also takes the keyboard off a control the sheet has just hidden or disabled: to `button` when it is shown.
    void setDefaultButton(QAbstractButton* button);
    QAbstractButton* defaultButton() const { return m_default; }
    void setEscapeButton(QAbstractButton* button) { m_escape = button; }
    QAbstractButton* escapeButton() const { return m_escape; }
    // Whether Escape closes the sheet: only while it shows a cancel action.
    void setEscapeCancels(bool cancels) { m_escapeCancels = cancels; }
    // Sets the height to `height`, or taller while the content (an error, say) needs more.
    void fitHeight(int height);
    // `height`, or less where the free area of the screen the sheet is on is lower: a sheet whose content
    // scrolls sets its height within this. A sheet inside another widget isn't limited.
    int screenFitHeight(int height) const;
    // Makes the sheet as tall as its content needs for `area` to show the whole of its widget, within `minHeight`
    // and `maxHeight` (once the layout has placed it): the sheet grows before the area scrolls.
    void fitScrolledContent(QScrollArea* area, int minHeight, int maxHeight);

    // A sheetHeader at the end of `column` (the sheet's by default).
    QWidget* addHeader(QWidget* title, const HeaderParts& parts, QVBoxLayout* column = nullptr);
    // The plain header: the symbol at 16 points before the title (returned, for its text), which wraps over the
    // whole width; the subtitle wrapping 6 points below; then 20 points of space.
    TokenLabel* addHeader(const QString& symbol, AdaptiveColor tint, const QString& subtitle);
    // The same with a term for the title, at the user's naming level, and any widget (or none) as the subtitle,
    // in `column` (the sheet's column by default).
    TokenLabel* addHeader(const QString& symbol, AdaptiveColor tint, Term title, AppSettings* settings,
                          QWidget* subtitle, QVBoxLayout* column = nullptr);
    // The same with a fixed title.
    TokenLabel* addHeader(const QString& symbol, AdaptiveColor tint, const QString& title, QWidget* subtitle,
                          QVBoxLayout* column = nullptr);
    // The bottom row at the trailing edge of `column` (the sheet's column by default): "Cancel", which rejects,
    // and the sheet's action button (returned), which Return clicks.
    StyledButton* addButtonRow(ButtonStyle actionStyle, const QString& actionSymbol, const QString& actionText = {},
                               QVBoxLayout* column = nullptr);

    // A sheet window opens over the window it belongs to, whole on its screen with the frame the window manager
    // adds: placed before the window system first hears of it, and again if its size changes as it shows.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A sheet that grows while shown moves up as far as needed to stay on its screen.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeOverOwner();
    // The frame the window manager draws around the sheet: its own once shown, its owner's before.
    QMargins decoration() const;
    void refitScrolledContent();
    TokenLabel* addHeaderWith(const QString& symbol, AdaptiveColor tint, TokenLabel* title, QWidget* subtitle,
                              QVBoxLayout* column);

    QVBoxLayout* m_column;
    QPointer<QAbstractButton> m_default;
    QPointer<QAbstractButton> m_escape;
    bool m_escapeCancels = true;
    QScrollArea* m_fitArea = nullptr;
    // The size the sheet was placed for, while the place is its own (not one a caller gave).
    std::optional<QSize> m_placedFor;
    int m_fitMinHeight = 0;
    int m_fitMaxHeight = 0;
};

// Lays out `widget` and every widget around it up to its window at once, instead of in later turns of the event
// loop: a part added to a shown sheet has its size and place (and takes a click) as soon as it appears.
void layOutNow(QWidget* widget);

// The row of "Cancel" and `actions` at the trailing edge of `column`, 10 points apart: the row addButtonRow adds,
// for a part that is not a sheet or whose "Cancel" does something else. Returns "Cancel" (object name
// "cancelButton") for the caller to connect.
StyledButton* addCancelRow(QBoxLayout* column, const QList<QWidget*>& actions);

// A row of buttons `spacing` points apart: `leading` at the leading edge, flexible space, then `trailing` at the
// trailing edge. The keyboard goes through them in that order.
QHBoxLayout* buttonRow(const QList<QWidget*>& leading, const QList<QWidget*>& trailing, int spacing = 10);

// Shows a spinner in place of a button's symbol while `busy` (the button keeps its size and text) and the
// symbol `idleSymbol` otherwise.
void setButtonBusy(StyledButton* button, bool busy, const QString& idleSymbol);
bool isButtonBusy(const StyledButton* button);

// A symbol and a text side by side, `spacing` apart, both aligned by `alignment`.
QHBoxLayout* symbolRow(SymbolView* symbol, QWidget* text, int spacing = 8, Qt::Alignment alignment = Qt::AlignVCenter);
// A symbol and a text that may wrap, `spacing` apart: the symbol centred on the text's first line.
QHBoxLayout* firstLineRow(SymbolView* symbol, QWidget* text, int spacing = 8);

// A notice: the symbol and the content 10 points apart, aligned at the top, 14 points inside a rounded
// rectangle of radius 8 filled with `fill`.
TintedBox* noticeBox(AdaptiveColor fill, SymbolView* symbol, QWidget* content);

// A warning beside the errors: the warning symbol at 11 points on the first line of `text`, 6 points apart, both
// in the warning text colour (an ErrorLine of that look), 12 points inside a rounded rectangle of radius 8 filled
// with the subtle warning colour, 6 points above and below.
TintedBox* warningLine(const QString& text);
// A warning as a line of its own, without a box: an ErrorLine of the error's sizes with the symbol in the warning
// colour and the sentence in the warning text colour.
ErrorLine* warningSentence();

// The first line of the notice that unsaved work will be put aside before a change, at a naming level.
QString workPutAsideNotice(NamingStyle style);
