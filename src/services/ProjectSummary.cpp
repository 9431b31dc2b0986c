/*
 * Builds the prompts for two AI requests about a project, one for a README and one for GitHub
 * topics, and tidies the topics that come back. writeReadme() and suggestTopics() take the same
 * path: filesToDescribe() lists the files without the flagged ones, requestText() puts the parts
 * together, and AIService::request() gets the result with the matching system text. The README is
 * returned as received, while topics pass through cleanTopics().
 */
#include "services/ProjectSummary.h"

#include "git/GitSafety.h"
#include "git/GitSuggestions.h"
#include "services/AIService.h"

#include <QSet>

namespace ProjectSummary {

const QString readmeSystemText = QString::fromUtf16(
    u"You are a helpful assistant for VimboKelve, a beginner-friendly project tool. Generate a clean, concise "
    u"README.md for a software project. Write in plain, friendly language — avoid technical jargon. Include: a "
    u"title, a short description of what the project appears to be, and a \"Getting Started\" section if "
    u"applicable. Use markdown formatting. Keep it under 200 words. Do not include badges, CI links, or license "
    u"sections unless obvious from the files. Do not wrap the output in a code block — just return the raw "
    u"markdown.");

const QString topicsSystemText = QStringLiteral(
    "You are a helpful assistant for VimboKelve, a beginner-friendly project tool. Given a project's file list "
    "and recent commits, suggest 3-6 GitHub topics (tags) that would help people discover this project. Topics "
    "should be lowercase, hyphenated if multi-word (e.g. \"machine-learning\"), and commonly used on GitHub. Focus "
    "on the tech stack, framework, language, and project type. Return ONLY a comma-separated list of topics, "
    "nothing else. Example: swift, macos, swiftui, developer-tools");

QString requestText(const QString& name, const QString& files, const QStringList& messages, int fileLimit,
                    int messageLimit, const QString& closing)
{
    // The messages are joined first and cut as one text, so long early ones can use up the limit
    // before the later ones. mid() returns the whole list when it holds fewer than messageCount.
    return QStringLiteral("Project name: ") + name + QStringLiteral("\n\nFiles in the project:\n")
         + AIService::cutForPrompt(files, fileLimit) + QStringLiteral("\n\nRecent commit messages:\n")
         + AIService::cutForPrompt(messages.mid(0, messageCount).join(u'\n'), messageLimit) + closing;
}

QCoro::Task<QString> filesToDescribe(QString folder)
{
    // SkipEmptyParts matters for an empty listing, which would otherwise split into one empty
    // path.
    const QStringList paths = (co_await GitService::listFiles(folder)).split(u'\n', Qt::SkipEmptyParts);
    const QStringList flagged = co_await GitService::scanFilesForPrivateKeys(paths, folder);
    if (flagged.isEmpty())
        co_return paths.join(u'\n');
    // The set serves only for lookup; walking `paths` keeps the order of the listing.
    const QSet<QString> left(flagged.begin(), flagged.end());
    QStringList kept;
    for (const QString& path : paths)
        if (!left.contains(path))
            kept << path;
    co_return kept.join(u'\n');
}

QCoro::Task<QString> writeReadme(Source source)
{
    // If the listing or the scan throws, the coroutine ends here, before anything goes to the AI.
    const QString files = co_await filesToDescribe(source.folder);
    const QString prompt = requestText(source.name, files, source.messages, 4000, 4000,
                                       QStringLiteral("\n\nGenerate a README.md for this project."));
    co_return co_await AIService::request(source.provider, readmeSystemText, prompt, source.apiKey, 512);
}

QCoro::Task<QString> suggestTopics(Source source)
{
    const QString files = co_await filesToDescribe(source.folder);
    const QString prompt = requestText(source.name, files, source.messages, 4000, 2000,
                                       QStringLiteral("\n\nSuggest GitHub topics for this project."));
    co_return cleanTopics(co_await AIService::request(source.provider, topicsSystemText, prompt, source.apiKey, 128));
}

QString cleanTopics(const QString& answer)
{
    QString text = answer.trimmed();
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only the ends are stripped: "Node.js, CLI." becomes "node.js, cli". An answer of nothing but
    // full stops ends with start equal to end and gives an empty text.
    while (start < end && text[start] == u'.')
        ++start;
    while (end > start && text[end - 1] == u'.')
        --end;
    return text.mid(start, end - start).toLower();
}

QString withSuggestedTopics(const QString& current, const QString& suggestion)
{
    // "swift" with the suggestion "macos, cli" gives "swift, macos, cli". Topics present in both
    // are not merged.
    return current.trimmed().isEmpty() ? suggestion : current + QStringLiteral(", ") + suggestion;
}

} // namespace ProjectSummary
