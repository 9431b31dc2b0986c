/*
 * Stacks three settings rows in one column, each pairing a label and description with a switch
 * from savingToggle(). That helper receives the getter, the setter and the change signal of one
 * setting, so the pane itself keeps no state and needs no slots.
 */
#include "screens/settings/NotificationsPane.h"

#include "projects/AppSettings.h"
#include "screens/settings/SettingsControls.h"

#include <QVBoxLayout>

NotificationsPane::NotificationsPane(AppSettings* settings, QWidget* parent) : QWidget(parent)
{
    auto* column = plainColumn(this);
    column->addWidget(new SettingsRow(
        QStringLiteral("Notify when sharing fails"),
        QStringLiteral("Get a notification if a share doesn’t go through so you can retry"), true,
        savingToggle(settings, &AppSettings::notifyBackupFailed, &AppSettings::setNotifyBackupFailed,
                     &AppSettings::notifyBackupFailedChanged, "notifyBackupFailedToggle")));
    column->addWidget(new SettingsRow(
        QStringLiteral("Notify when sharing completes"),
        QStringLiteral("Get a confirmation notification after each successful share"), true,
        savingToggle(settings, &AppSettings::notifyBackupSucceeded, &AppSettings::setNotifyBackupSucceeded,
                     &AppSettings::notifyBackupSucceededChanged, "notifyBackupSucceededToggle")));
    // The 10 changes and 2 hours are only words here: nothing in this pane applies them, so the
    // text has to follow by hand when the rule changes.
    column->addWidget(new SettingsRow(
        QStringLiteral("Remind me about large unsaved changes"),
        QStringLiteral("Get a nudge when a project has 10 or more unsaved changes sitting for 2+ hours"), false,
        savingToggle(settings, &AppSettings::notifyLargeUnkelvedChanges, &AppSettings::setNotifyLargeUnkelvedChanges,
                     &AppSettings::notifyLargeUnkelvedChangesChanged, "notifyLargeChangesToggle")));
}
