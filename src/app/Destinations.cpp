#include "app/Destinations.h"

#include "screens/project/ProjectView.h"
#include "screens/project/TimelineView.h"
#include "screens/settings/SettingsView.h"
#include "sheets/branches/VersionTagPopover.h"

namespace Destinations {

QWidget* dashboard(const AppContext&)
{
    return nullptr;
}

QWidget* glossary(const AppContext&)
{
    return nullptr;
}

QWidget* settings(const AppContext& context)
{
    return new SettingsView(context);
}

QWidget* project(AppContext& context, const Project& project)
{
    // A tag chip of the timeline opens the version popover inside the timeline's own popup frame.
    TimelineView::tagPopoverFactory() = [&context, project](const VersionTag& tag, const QString&,
                                                            std::function<void()> dismiss) -> QWidget* {
        auto* popover = new VersionTagPopover(context, project, tag);
        popover->setWindowFlags(Qt::Widget);
        QObject::connect(popover, &VersionTagPopover::dismissed, popover, [dismiss] { dismiss(); });
        return popover;
    };
    return new ProjectView(context, project);
}

} // namespace Destinations
