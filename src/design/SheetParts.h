#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/Typography.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <optional>

class AppSettings;
class DiffContentView;
class QVBoxLayout;
class StyledButton;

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

// A term's text at the user's naming level, following changes of the level.
class TermLabel : public TokenLabel {
    Q_OBJECT
public:
    TermLabel(Term term, AppSettings* settings, AdaptiveColor color, const FontToken& font, QWidget* parent = nullptr);
};

// A failure sentence after a symbol, both in the danger colour. The sentence wraps; the symbol stands on its first
// line; a hint may follow beneath it. Leading-aligned over the whole width (the hint in line with the sentence), or
// centred: as wide as the sentence's longest line. Space below it (contents margins) hides with it.
class ErrorLine : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol = QStringLiteral("exclamationmark.triangle.fill");
        int symbolSize = 12;
        FontToken font = Typography::caption;
        int spacing = 8;
        AdaptiveColor textColor = Palette::danger;
        bool centred = false;
        AdaptiveColor symbolColor = Palette::danger;
    };
    explicit ErrorLine(const Look& look, QWidget* parent = nullptr);
    explicit ErrorLine(QWidget* parent = nullptr) : ErrorLine(Look{}, parent) { }

    // Shows the sentence, or hides the line without one.
    void setMessage(const std::optional<QString>& message);
    // Sets the sentence and leaves showing it to the caller.
    void setText(const QString& text);
    QString text() const;
    TokenLabel* label() const { return m_text; }
    // Shows what to do next beneath the sentence in the tertiary caption, or no hint.
    void setHint(const std::optional<QString>& hint);
    TokenLabel* hint() const { return m_hint; }

private:
    void resized();

    TokenLabel* m_text;
    TokenLabel* m_hint;
};

// The "Done" button of a read-only sheet: secondary style, closes the sheet.
StyledButton* doneButton(QDialog* sheet);

// A column centred in all the space given: optionally a symbol (size, tint), then the texts, `spacing` apart.
QWidget* centredState(const QString& symbol, int symbolSize, AdaptiveColor tint, int spacing,
                      const QList<QWidget*>& texts);

// The body of a sheet that shows a diff: loading, then an error sentence, the lines or the empty state.
class DiffBody : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { loading, error, changes, empty };

    // `changes` holds `diff` (and anything shown with it); `errorText` is where the sentence goes.
    DiffBody(QWidget* loading, QWidget* error, QLabel* errorText, QWidget* changes, DiffContentView* diff,
             QWidget* empty, QWidget* parent = nullptr);

    // `total`: how many lines the diff has when `lines` are only its first ones.
    void showLines(QList<DiffLine> lines, qsizetype total = -1);
    void showError(const QString& sentence);
    State state() const { return State(currentIndex()); }
    QString errorText() const;
    DiffContentView* diff() const { return m_diff; }

private:
    QLabel* m_errorText;
    DiffContentView* m_diff;
};

// The standard loading state of a diff: the indicator above "Loading changes...".
QWidget* loadingChangesState(int spinnerSize);

// The label a diff sheet's error state writes its sentence in.
QLabel* diffErrorText(AdaptiveColor color);

// A read-only sheet whose column ends with a diff body above the "Done" row. The body is loaded the first time the
// sheet shows, unless it was filled before (pictures of the sheet).
class DiffSheet : public SheetFrame {
    Q_OBJECT
public:
    DiffBody* body() const { return m_body; }

protected:
    using SheetFrame::SheetFrame;

    // Ends `column` with `body`, which takes the height left, and the "Done" row.
    void addBody(QVBoxLayout* column, DiffBody* body);
    // Starts filling the body; runs once.
    virtual void loadChanges() = 0;
    // Shows why the changes could not be loaded.
    void showLoadError(const QString& sentence);
    void showEvent(QShowEvent* event) override;

private:
    DiffBody* m_body = nullptr;
    bool m_started = false;
};
