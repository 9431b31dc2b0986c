/*
 * Each call builds a new screen without passing a parent; ContentView hands it to its detail area,
 * which adopts it as a child and deletes it when the area is cleared.
 */
#include "app/Destinations.h"

#include "screens/dashboard/DashboardView.h"
#include "screens/dashboard/GlossaryView.h"
#include "screens/project/ProjectView.h"
#include "screens/settings/SettingsView.h"

namespace Destinations {

QWidget* dashboard(const AppContext& context)
{
    return new DashboardView(context);
}

QWidget* glossary(const AppContext&)
{
    return new GlossaryView();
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
