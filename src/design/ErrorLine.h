#pragma once
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "design/Typography.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

#include <optional>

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
