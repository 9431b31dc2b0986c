// The sheets of the project screen: one route per sheet, name -> how to build it. A request for a name not
// listed here opens nothing.
#include "screens/project/ProjectView.h"

#include "sheets/branches/BranchCompareSheet.h"
#include "sheets/branches/ConflictSheet.h"
#include "sheets/branches/KeepIdeaSheet.h"
#include "sheets/branches/MarkVersionSheet.h"
#include "sheets/branches/StartEditionSheet.h"
#include "sheets/branches/TossIdeaSheet.h"
#include "sheets/branches/TryIdeaSheet.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/RepoDetailsSheet.h"
#include "sheets/cloud/ShareProjectSheet.h"
#include "sheets/publish/PublishSheet.h"
#include "sheets/review/SuggestChangeSheet.h"
#include "sheets/review/SuggestedChangeDetailSheet.h"
#include "sheets/snapshot/ExplainSheet.h"
#include "sheets/snapshot/GoBackSheet.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "sheets/snapshot/PeekSheet.h"
#include "sheets/snapshot/WhatChangedSheet.h"

#include <QDialog>

namespace {

// Marking a version; once marked, the screen offers an Edition from it.
QDialog* markVersionSheet(const SheetRequest& r)
{
    // No entry means there is no version to mark. Returning null makes presentSheet give up before
    // it sets up or records a dialog.
    if (!r.entry)
        return nullptr;
    // The callback outlives this function and may be called much later, so it holds a guarded
    // pointer that turns null once the screen is destroyed.
    QPointer<ProjectView> view = r.view;
    return new MarkVersionSheet(
        r.context, r.project, *r.entry,
        [view](const CommitEntry& entry) {
            // This goes back through presentSheet under the startEdition name, so it obeys the
            // same one-sheet-per-name rule as a click would.
            if (view)
                view->offerEdition(entry);
        },
        r.parent);
}

// A suggested change; once accepted or declined, the screen drops it from its list.
QDialog* suggestedChangeSheet(const SheetRequest& r)
{
    // presentSuggestedChange fills this in for the length of one presentSheet call. A request by
    // name alone arrives without it and opens nothing.
    if (!r.pullRequest)
        return nullptr;
    QPointer<ProjectView> view = r.view;
    // Copied out because the request is a local of presentSheet and is gone by the time the
    // callback runs.
    const int number = r.pullRequest->number;
    return new SuggestedChangeDetailSheet(
        r.context, r.project, *r.pullRequest,
        [view, number] {
            // Besides dropping the entry, this asks the host for the list again, since the
            // remaining changes may have moved too.
            if (view)
                view->removePullRequest(number);
        },
        r.parent);
}

// Proposing the current work as a suggested change; the screen lists what was created.
QDialog* createSuggestionSheet(const SheetRequest& r)
{
    // The branch to propose is read from the watcher below, so without one there is nothing to
    // build the sheet from.
    if (!r.context.folderWatcher)
        return nullptr;
    QPointer<ProjectView> view = r.view;
    // The project as the store holds it now: it may have been shared since the screen opened.
    return new SuggestChangeSheet(
        r.context, view ? view->project() : r.project, r.context.folderWatcher->currentBranch(),
        [view](const PullRequest& created) {
            // The new change goes to the top of the list at once, and a list read already under
            // way is discarded so that it cannot remove it again.
            if (view)
                view->addPullRequest(created);
        },
        r.parent);
}

} // namespace

// Routes only build a dialog. Window flags, modality, deletion on close, bookkeeping and opening
// belong to presentSheet, so a route must neither show its sheet nor keep it. Null is a valid
// answer and means the request lacked something the sheet needs.
ProjectView::SheetRoutes ProjectView::defaultSheetRoutes()
{
    return {
        {ProjectSheet::kelveIt,
         [](const SheetRequest& r) -> QDialog* {
             // The prefilled message is empty unless the request came with one, and presentSheet
             // passes it to this sheet alone.
             return new KelveItSheet(r.context, r.project, r.prefillMessage, r.parent);
         }},
        {ProjectSheet::goBack,
         [](const SheetRequest& r) -> QDialog* {
             // Going back needs a snapshot to go back to, and the entry is dereferenced here, so
             // the check has to stay in front of it.
             return r.entry ? new GoBackSheet(r.context, r.project, *r.entry, r.parent) : nullptr;
         }},
        {ProjectSheet::tossIdea,
         [](const SheetRequest& r) -> QDialog* { return new TossIdeaSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::conflict,
         [](const SheetRequest& r) -> QDialog* { return new ConflictSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::keepIdea,
         [](const SheetRequest& r) -> QDialog* { return new KeepIdeaSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::whatChanged,
         [](const SheetRequest& r) -> QDialog* { return new WhatChangedSheet(r.context, r.project.path, r.parent); }},
        {ProjectSheet::peek,
         [](const SheetRequest& r) -> QDialog* {
             return r.entry ? new PeekSheet(r.context, *r.entry, r.project.path, r.parent) : nullptr;
         }},
        {ProjectSheet::explain,
         [](const SheetRequest& r) -> QDialog* {
             return r.entry ? new ExplainSheet(r.context, *r.entry, r.project.path, r.parent) : nullptr;
         }},
        {ProjectSheet::compare,
         [](const SheetRequest& r) -> QDialog* {
             return r.entry ? new BranchCompareSheet(r.context, *r.entry, r.project.path, r.parent) : nullptr;
         }},
        {ProjectSheet::tryIdea,
         [](const SheetRequest& r) -> QDialog* { return new TryIdeaSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::markVersion, markVersionSheet},
        {ProjectSheet::backup,
         [](const SheetRequest& r) -> QDialog* {
             return new BackupSheet(r.context, r.project, BackupSheet::allSections(), r.parent);
         }},
        {ProjectSheet::shareProject,
         [](const SheetRequest& r) -> QDialog* { return new ShareProjectSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::suggestedChange, suggestedChangeSheet},
        {ProjectSheet::createSuggestion, createSuggestionSheet},
        {ProjectSheet::repoDetails,
         [](const SheetRequest& r) -> QDialog* { return new RepoDetailsSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::publish,
         [](const SheetRequest& r) -> QDialog* { return new PublishSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::startEdition,
         [](const SheetRequest& r) -> QDialog* {
             // Unlike the other routes that use an entry, this one hands over the optional itself,
             // so the sheet is built with or without a chosen snapshot.
             return new StartEditionSheet(r.context, r.project, r.entry, r.parent);
         }},
    };
}
