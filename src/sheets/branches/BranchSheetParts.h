#pragma once
#include "design/Buttons.h"
#include "design/Palette.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "projects/Term.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class AppSettings;
class FocusRing;
class SheetFrame;
struct CommitEntry;
class QHBoxLayout;
class QVBoxLayout;
class SymbolView;

// The pieces the idea, Edition and version sheets are built from.
class ProgressSpinner;

namespace BranchSheet {

// Plain text in a font token and a colour token that follows the appearance, also when moved to another parent.
class Label : public TokenLabel {
    Q_OBJECT
public:
    Label(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

// A term's text at the user's naming level, following changes of the level.
class TermLabel : public Label {
    Q_OBJECT
public:
    TermLabel(Term term, AppSettings* settings, FontToken font, AdaptiveColor color, QWidget* parent = nullptr);
};

// A rounded rectangle (radius 8) filled and outlined 1 point with colour tokens, holding its own layout.
class Box : public QWidget {
    Q_OBJECT
public:
    Box(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, QWidget* parent = nullptr);
    AdaptiveColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
    std::optional<AdaptiveColor> m_stroke;
};

// A one-line text field without the platform's border, in a surface box: text inset 14 by 10 points.
class LineField : public Box {
    Q_OBJECT
public:
    LineField(const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QLineEdit* m_edit;
};

// A multi-line editor 60 points high in a surface box, with its placeholder beneath it while it is empty.
class NoteField : public Box {
    Q_OBJECT
public:
    NoteField(const QString& placeholder, QWidget* parent = nullptr);
    QPlainTextEdit* edit() const { return m_edit; }
    bool showsPlaceholder() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColors();
    QPlainTextEdit* m_edit;
    Label* m_placeholder;
};

// A symbol and a line of text in the danger colour; hidden while there is no message.
class ErrorLine : public QWidget {
    Q_OBJECT
public:
    explicit ErrorLine(int symbolSize, QWidget* parent = nullptr);
    void setMessage(const std::optional<QString>& message);
    QString message() const;
    Label* label() const { return m_text; }

private:
    Label* m_text;
};

// A styled button whose symbol gives way to a spinner (0.6 of a standard indicator, in a 14-point frame) while
// busy; the button keeps its size and text.
class BusyButton : public StyledButton {
    Q_OBJECT
public:
    BusyButton(ButtonStyle style, const QString& text, const QString& symbol, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QString idleSymbol() const { return m_idleSymbol; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();
    QString m_idleSymbol;
    bool m_busy = false;
    ProgressSpinner* m_spinner;
};

// A small switch-style toggle with a caption after it.
class Toggle : public QAbstractButton {
    Q_OBJECT
public:
    Toggle(const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FocusRing* m_focusRing;
};

// A compact chip button: a symbol and a caption in `tint` on a rounded fill, padded 8 by 4 points.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    ChipButton(const QString& symbol, AdaptiveColor tint, AdaptiveColor fill, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    AdaptiveColor m_tint;
    AdaptiveColor m_fill;
    FocusRing* m_focusRing;
};

// A row of a symbol and a widget `spacing` apart, vertically centred.
QHBoxLayout* symbolRow(SymbolView* symbol, QWidget* content, int spacing);
// A title that wraps over the whole width, its symbol centred on the first line.
QHBoxLayout* titleRow(SymbolView* symbol, QLabel* title, int spacing);

// The snapshot a sheet acts on: the symbol (11 points), an optional lead-in, the first line of its message, "·"
// and its date, 8 points apart.
QWidget* snapshotRow(const QString& symbol, const QString& leadIn, const CommitEntry& entry);

// The error line (symbol at 12 points) in a block with the given space above and below; hidden at first.
QWidget* errorBlock(ErrorLine** line, int above, int below);

// The form's bottom row at the trailing edge: "Cancel", which rejects `sheet`, and the action button (returned),
// which Return clicks.
BusyButton* addButtonRow(QVBoxLayout* column, SheetFrame* sheet, const QString& actionText,
                        const QString& actionSymbol);

// The top of a success view: flexible space, the symbol at 32 points and the title; and its bottom: flexible
// space and "Done", which accepts (returned).
void addSuccessTop(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, const QString& title);
StyledButton* addDoneRow(QVBoxLayout* column, SheetFrame* sheet);

// A rounded pill (14 by 6 points inside) holding a symbol and the given widgets, 6 points apart.
Box* pill(AdaptiveColor fill, SymbolView* symbol, std::initializer_list<QWidget*> content);

// The sheet header: the symbol at 16 points 8 points before the title term, and below it (6 points) `subtitle`.
// Returns the title for tests.
TermLabel* addHeader(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, Term title,
                     AppSettings* settings, QWidget* subtitle);

} // namespace BranchSheet
