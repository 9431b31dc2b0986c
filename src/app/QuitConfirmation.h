#pragma once
#include <QString>

class Alert;
class QWidget;

// The question asked before quitting while projects have unsaved files.
namespace QuitConfirmation {

QString messageText();              // "You have unkelved work"
QString informativeText(int count); // "You have unsaved changes in 3 projects. …"

// A warning alert with "Quit Anyway" (the default) and "Cancel"; the caller owns it.
Alert* createAlert(int count, QWidget* parent = nullptr);
// Whether the alert's answer was "Quit Anyway".
bool isQuitAnyway(const Alert& alert);

} // namespace QuitConfirmation
