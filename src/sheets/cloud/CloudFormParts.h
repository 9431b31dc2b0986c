#pragma once
#include "design/ErrorLine.h"
#include "design/Palette.h"
#include "design/TextField.h"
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

// The kit's text field on `fill`, inset 10 by 6 points.
class DetailField : public TextField {
    Q_OBJECT
public:
    DetailField(const QString& placeholder, AdaptiveColor fill, QWidget* parent = nullptr)
        : TextField(placeholder, fill, {10, 6, 10, 6}, parent)
    {
    }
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
