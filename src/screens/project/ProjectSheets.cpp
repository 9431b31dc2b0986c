// The sheets of the project screen: one route per sheet, name -> how to build it. A request for a name not
// listed here opens nothing.
#include "screens/project/ProjectView.h"

#include <QDialog>

QHash<QString, ProjectView::SheetFactory>& ProjectView::sheetRoutes()
{
    static QHash<QString, SheetFactory> routes = {
        // {ProjectSheet::kelveIt, [](const SheetRequest& r) -> QDialog* { return new KelveItSheet(...); }},
    };
    return routes;
}
