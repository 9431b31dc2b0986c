#include "app/Destinations.h"

#include "screens/project/ProjectView.h"
#include "screens/settings/SettingsView.h"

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
    return new ProjectView(context, project);
}

} // namespace Destinations
