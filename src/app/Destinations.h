#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"

class QWidget;

// The screens the main window shows beside its sidebar, each built for its destination. Nothing where that
// screen does not exist yet; the window then shows an empty area.
namespace Destinations {
QWidget* dashboard(const AppContext& context);
QWidget* glossary(const AppContext& context);
QWidget* settings(const AppContext& context);
// The project screen keeps `context`, which must outlive it.
QWidget* project(AppContext& context, const Project& project);
}
