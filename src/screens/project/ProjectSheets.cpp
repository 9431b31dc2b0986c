// The sheets of the project screen: one route per sheet, name -> how to build it. A request for a name not
// listed here opens nothing.
#include "screens/project/ProjectView.h"

#include "sheets/branches/KeepIdeaSheet.h"
#include "sheets/snapshot/GoBackSheet.h"
#include "sheets/snapshot/KelveItSheet.h"

#include <QDialog>

QHash<QString, ProjectView::SheetFactory>& ProjectView::sheetRoutes()
{
    static QHash<QString, SheetFactory> routes = {
        {ProjectSheet::kelveIt,
         [](const SheetRequest& r) -> QDialog* {
             return new KelveItSheet(r.context, r.project, r.prefillMessage, r.parent);
         }},
        {ProjectSheet::goBack,
         [](const SheetRequest& r) -> QDialog* {
             return r.entry ? new GoBackSheet(r.context, r.project, *r.entry, r.parent) : nullptr;
         }},
        {ProjectSheet::keepIdea,
         [](const SheetRequest& r) -> QDialog* { return new KeepIdeaSheet(r.context, r.project, r.parent); }},
    };
    return routes;
}
