/*
 * Decides when a description is offered, has the AI write one and commits it, recording progress
 * and failures in the sheet's BackupStateModel. Both coroutines hold the model as a QPointer and
 * test it again after a co_await, because the model can be destroyed while they are suspended.
 * generate() remembers the text it started from, so its answer replaces only unchanged text;
 * save() writes the text the model holds when it starts.
 */
#include "sheets/cloud/BackupReadme.h"

#include "git/FolderFile.h"
#include "git/GitRemote.h"
#include "git/GitSnapshot.h"
#include "git/GitSuggestions.h"
#include "projects/AppSettings.h"
#include "services/ProjectSummary.h"
#include "sheets/cloud/CloudFormParts.h"
#include "services/UserFacingMessage.h"

#include <QDir>

namespace BackupReadme {

bool shouldOffer(const AppSettings* settings, const Project& project, const BackupState& state)
{
    return settings && settings->hasAPIKey() && !GitService::hasReadme(project.path) && !state.readmeSkipped
        && !state.readmeSaved;
}

QString hostWord(const Project& project)
{
    if (!project.remoteURL)
        return QStringLiteral("the cloud");
    switch (RemoteHost::detect(*project.remoteURL)) {
    case RemoteHost::GitHub: return QStringLiteral("GitHub");
    case RemoteHost::Bitbucket: return QStringLiteral("Bitbucket");
    case RemoteHost::Other: break;
    }
    return QStringLiteral("the cloud");
}

QCoro::Task<> generate(AppContext context, Project project, QPointer<BackupStateModel> model)
{
    if (!model)
        co_return;
    const ProjectSummary::Source source = aiSummarySource(context, project);
    // The text before the request becomes preAIReadme, the yardstick for noticing an edit made
    // during the wait.
    model->update([](BackupState& s) {
        s.preAIReadme = s.readmeContent;
        s.isGeneratingReadme = true;
        s.readmeError.reset();
    });

    QString answer;
    std::optional<QString> failure;
    try {
        answer = co_await ProjectSummary::writeReadme(source);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (!model)
        co_return;
    model->update([&](BackupState& s) {
        s.isGeneratingReadme = false;
        if (failure) {
            // readmeContent and readmeGenerated stay as they were, so a failed re-generation
            // leaves the editor open with its text.
            s.readmeError = failure;
            return;
        }
        // If the text was "A" at the start and is "B" now, it was edited meanwhile: "B" stays and
        // the answer is dropped.
        if (s.readmeContent == s.preAIReadme)
            s.readmeContent = answer;
        s.readmeGenerated = true;
    });
}

QCoro::Task<bool> save(Project project, QPointer<BackupStateModel> model)
{
    if (!model)
        co_return false;
    const QString content = model->state().readmeContent;
    const QString folder = project.path;
    auto fail = [model](const QString& sentence) {
        // readmeError feeds the card; readmeSaveError carries the same sentence to the sheet,
        // which shows it once the card is hidden.
        if (model)
            model->update([&](BackupState& s) {
                s.readmeError = saveFailurePrefix + sentence;
                s.readmeSaveError = s.readmeError;
            });
    };
    model->update([](BackupState& s) { s.readmeSaveError.reset(); });
    // A README made since the offer was drawn is the person's own: it is never replaced.
    if (GitService::hasReadme(folder)) {
        fail(QString::fromUtf16(u"A README is already in the project folder, so it was left as it is."));
        co_return false;
    }
    try {
        GitService::FolderFile::create(QDir(folder).filePath(QStringLiteral("README.md")), content.toUtf8());
    } catch (const std::exception& error) {
        fail(userFacingMessage(error));
        co_return false;
    }
    std::optional<QString> failure;
    try {
        co_await GitService::commitFiles({QStringLiteral("README.md")}, commitMessage, folder);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (failure) {
        fail(*failure);
        co_return false;
    }
    if (model)
        model->update([](BackupState& s) {
            s.readmeSaved = true;
        });
    co_return true;
}

} // namespace BackupReadme
