#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "services/ProjectSummary.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

struct AppContext;
struct Project;
class QLineEdit;
class SymbolView;

// The small failure notice of the cloud sections: "exclamationmark.circle" at 10 points and the sentence in
// `font`, `spacing` apart.
ErrorLine::Look smallErrorLook(FontToken font, int spacing);

// A widget holding `content` with `gap` points of space below it, hidden together.
QWidget* rowWithGap(QLayout* content, int gap);

// A one-line text field without the platform's frame, its text and placeholder in the body font, 10 points
// inside left and right and 6 above and below, on a rounded rectangle of radius 8 filled with `fill` and
// outlined by the border colour (the accent while it has the focus).
class DetailField : public TintedBox {
    Q_OBJECT
public:
    DetailField(const QString& placeholder, AdaptiveColor fill, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // Shows `text` unless the field already holds it (the cursor stays where it is then).
    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QLineEdit* m_edit;
};

// What the AI is told about the project: its folder and name, the newest snapshot descriptions of the open
// timeline, and the chosen provider and key.
ProjectSummary::Source aiSummarySource(const AppContext& context, const Project& project);

// Topics suggested for the project, cleaned, or the sentence of the failure.
struct TopicSuggestion {
    QString topics;
    std::optional<QString> failure;
};
QCoro::Task<TopicSuggestion> suggestTopicsFor(ProjectSummary::Source source);
