#pragma once
#include "projects/RunningWork.h"

#include <QList>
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

// The question asked before quitting while backups or publishes run.
QString runningMessageText();                                   // "Your work is still being sent"
QString runningInformativeText(const QList<RunningWork::Item>& items); // what runs, and what quitting would do
// A warning alert with "Quit When Done" (the default) and "Cancel"; the caller owns it.
Alert* createRunningAlert(const QList<RunningWork::Item>& items, QWidget* parent = nullptr);
bool isQuitWhenDone(const Alert& alert);

// Shown while quitting waits for the running work: "Don’t Quit" gives the quit up. The caller owns it.
Alert* createWaitingAlert(QWidget* parent = nullptr);

} // namespace QuitConfirmation
