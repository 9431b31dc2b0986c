#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/Typography.h"
#include "git/GitRecords.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

class DiffContentView;
class QVBoxLayout;
class StyledButton;

// Text in a token font and colour; the colour follows the appearance. Always plain text.
class TokenLabel : public QLabel {
    Q_OBJECT
public:
    TokenLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent = nullptr);
    void setColor(AdaptiveColor color);
    AdaptiveColor color() const { return m_color; }
    // Keeps the text on one line, cut with "…" where it doesn't fit; text() stays whole.
    void setElideMode(Qt::TextElideMode mode);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void applyColor();

private:
    AdaptiveColor m_color;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
};

// One line of plain text, cut in the middle when it doesn't fit; the colour token follows the appearance.
class MiddleElidedText : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedText(FontToken font, QWidget* parent = nullptr);
    void setContent(const QString& text, AdaptiveColor color);
    QString content() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_text;
    AdaptiveColor m_color = Palette::textPrimary;
};

// An indeterminate progress indicator: a ring of fading spokes that turns.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_size;
    int m_step = 0;
    QTimer m_timer;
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

    void showLines(QList<DiffLine> lines);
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
