#pragma once
#include "platform/UpdateChecker.h"

#include <QString>

class Alert;
class QWidget;

// The windows of the update check and the About box.
namespace UpdatePrompt {

// The answer to a check, open beside `parent` and deleted when closed. For a newer version it offers to open its
// download page in the browser.
Alert* show(QWidget* parent, const UpdateCheckResult& result, const QString& currentVersion);

void showAbout(QWidget* parent, const QString& version);

} // namespace UpdatePrompt
