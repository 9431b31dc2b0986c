#pragma once
#include "projects/SettingsChoices.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// What the AI is told about a project to write its README or suggest its topics: the name, the tracked files
// (without any the private-key scan flags) and the newest snapshot descriptions, each part cut to its limit.
namespace ProjectSummary {

struct Source {
    QString folder;
    QString name;
    QStringList messages; // snapshot descriptions, newest first; the first ten are used
    AIProvider provider = AIProvider::claude;
    QString apiKey;
};

inline constexpr int messageCount = 10;

extern const QString readmeSystemText;
extern const QString topicsSystemText;

// "Project name: …", the file list and the messages, each cut after its limit in user-perceived characters,
// and the closing line.
QString requestText(const QString& name, const QString& files, const QStringList& messages, int fileLimit,
                    int messageLimit, const QString& closing);

// The tracked paths, one a line, without the files the private-key scan flags. Throws GitError.
QCoro::Task<QString> filesToDescribe(QString folder);

// A README in markdown, as the AI wrote it. Throws GitError, AIError or the network error.
QCoro::Task<QString> writeReadme(Source source);
// Comma-separated topics, cleaned (see cleanTopics). Throws GitError, AIError or the network error.
QCoro::Task<QString> suggestTopics(Source source);

// The answer trimmed of white space, then of full stops at either end, lower-cased.
QString cleanTopics(const QString& answer);
// The topics text after a suggestion: the current text as typed, ", " and the suggestion; only the suggestion
// when the current text is blank.
QString withSuggestedTopics(const QString& current, const QString& suggestion);

} // namespace ProjectSummary
