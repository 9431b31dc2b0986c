// The sheets of the project screen: one route per sheet, name -> how to build it. A request for a name not
// listed here opens nothing.
#include "screens/project/ProjectView.h"
#include "sheets/branches/MarkVersionSheet.h"
#include "sheets/branches/StartEditionSheet.h"
#include "sheets/branches/TryIdeaSheet.h"

#include <QDialog>

QHash<QString, ProjectView::SheetFactory>& ProjectView::sheetRoutes()
{
    static QHash<QString, SheetFactory> routes = {
        {ProjectSheet::tryIdea,
         [](const SheetRequest& r) -> QDialog* { return new TryIdeaSheet(r.context, r.project, r.parent); }},
        {ProjectSheet::markVersion,
         [](const SheetRequest& r) -> QDialog* {
             if (!r.entry)
                 return nullptr;
             QPointer<ProjectView> view = r.view;
             return new MarkVersionSheet(
                 r.context, r.project, *r.entry,
                 [view](const CommitEntry& entry) {
                     if (view)
                         view->offerEdition(entry);
                 },
                 r.parent);
         }},
        {ProjectSheet::startEdition,
         [](const SheetRequest& r) -> QDialog* {
             return new StartEditionSheet(r.context, r.project, r.entry, r.parent);
         }},
    };
    return routes;
}
