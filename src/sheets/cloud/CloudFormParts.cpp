/*
 * Shared pieces for the cloud forms: two layout helpers and the path by which a project's details
 * become suggested topics. aiSummarySource() gathers plain values from the context, and
 * suggestTopicsFor() sends them off and turns a thrown error into a sentence.
 */
#include "sheets/cloud/CloudFormParts.h"

#include "design/AppContext.h"
#include "design/ErrorLine.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Project.h"
#include "services/UserFacingMessage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget* rowWithGap(QLayout* content, int gap)
{
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    // The gap is the row's own bottom margin, so it disappears when the row is hidden.
    column->setContentsMargins(0, 0, 0, gap);
    column->setSpacing(0);
    column->addLayout(content);
    return row;
}

ErrorLine::Look smallErrorLook(FontToken font, int spacing)
{
    return {.symbol = QStringLiteral("exclamationmark.circle"), .symbolSize = 10, .font = font, .spacing = spacing};
}

ProjectSummary::Source aiSummarySource(const AppContext& context, const Project& project)
{
    ProjectSummary::Source source;
    source.folder = project.path;
    source.name = project.name;
    // Without a watcher the messages stay empty; with one, the loop stops at the shorter of the
    // log and messageCount.
    if (context.folderWatcher) {
        const QList<CommitEntry>& log = context.folderWatcher->commitLog();
        for (qsizetype i = 0; i < log.size() && i < ProjectSummary::messageCount; ++i)
            source.messages << log[i].message;
    }
    if (context.settings) {
        source.provider = context.settings->aiProvider();
        source.apiKey = context.settings->apiKey();
    }
    return source;
}

// `source` is taken by value so that it outlives the suspension.
QCoro::Task<TopicSuggestion> suggestTopicsFor(ProjectSummary::Source source)
{
    TopicSuggestion suggestion;
    try {
        suggestion.topics = co_await ProjectSummary::suggestTopics(source);
    } catch (const std::exception& error) {
        suggestion.failure = userFacingMessage(error);
    }
    co_return suggestion;
}
