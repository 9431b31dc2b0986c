#include "app/Destinations.h"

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

QWidget* project(const AppContext&, const Project&)
{
    return nullptr;
}

} // namespace Destinations
