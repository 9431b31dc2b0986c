#include "app/Destinations.h"

#include "screens/project/ProjectView.h"

namespace Destinations {

QWidget* dashboard(const AppContext&)
{
    return nullptr;
}

QWidget* glossary(const AppContext&)
{
    return nullptr;
}

QWidget* settings(const AppContext&)
{
    return nullptr;
}

QWidget* project(AppContext& context, const Project& project)
{
    return new ProjectView(context, project);
}

} // namespace Destinations
