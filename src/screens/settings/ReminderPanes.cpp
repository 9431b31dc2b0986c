/*
 * Builds the reminder and notification panes as columns of labelled rows whose controls write
 * straight to the shared settings object. A switch stores a click at once and reads the stored
 * value back when the settings report a change; the interval dropdown does the same by way of
 * refresh(). That refresh also rewords the row descriptions for the current naming style and hides
 * the interval row while reminders are off.
 */
#include "screens/settings/ReminderPanes.h"

#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "screens/settings/SettingsControls.h"

#include <QVBoxLayout>

namespace {
// A switch that writes its property and follows it.
VimboToggle* savingToggle(AppSettings* settings, bool (AppSettings::*get)() const, void (AppSettings::*set)(bool),
                          void (AppSettings::*changed)(), const char* name)
{
    auto* toggle = new VimboToggle((settings->*get)());
    toggle->setObjectName(QString::fromLatin1(name));
    // clicked is emitted for a user's action and not by setChecked(), so the update in the next
    // connection can't write to the settings again and start a loop.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [settings, set](bool on) { (settings->*set)(on); });
    // The toggle is the connection's context, so Qt drops this lambda and the pointer it holds
    // when the toggle is destroyed, even if the settings live on.
    QObject::connect(settings, changed, toggle, [settings, get, toggle] { toggle->setChecked((settings->*get)()); });
    return toggle;
}
}

QString RemindersPane::intervalLabel(qint64 hours)
{
    return hours == 24 ? QStringLiteral("24 hours (daily)") : QString::number(hours) + QStringLiteral(" hours");
}

QString RemindersPane::groupTitle(int namingStyle)
{
    // The number must be that of a NamingStyle value, since the cast does not check it.
    return text(Term::kelveReminders, NamingStyle(namingStyle));
}

RemindersPane::RemindersPane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);
    m_enabled = savingToggle(settings, &AppSettings::kelveRemindersEnabled, &AppSettings::setKelveRemindersEnabled,
                             &AppSettings::kelveRemindersEnabledChanged, "remindersToggle");
    m_enabledRow = new SettingsRow(QStringLiteral("Enable reminders"), QString(), true, m_enabled);
    column->addWidget(m_enabledRow);

    QList<SettingsMenu::Item> choices;
    for (qint64 hours : {2, 4, 8, 24})
        choices.append({intervalLabel(hours), hours});
    m_interval = new SettingsMenu(220, choices);
    m_interval->setObjectName(QStringLiteral("reminderIntervalMenu"));
    connect(m_interval, &SettingsMenu::chosen, this,
            [this](const QVariant& value) { m_settings->setReminderIntervalHours(value.toLongLong()); });
    m_intervalRow = new SettingsRow(QStringLiteral("Remind after"), QString(), false, m_interval);
    m_intervalRow->setObjectName(QStringLiteral("reminderIntervalRow"));
    column->addWidget(m_intervalRow);

    // One list can hold the three signals because they share a signature; a signal of another type
    // would stop the loop from compiling.
    for (auto signal : {&AppSettings::kelveRemindersEnabledChanged, &AppSettings::reminderIntervalHoursChanged,
                        &AppSettings::namingStyleChanged})
        connect(settings, signal, this, &RemindersPane::refresh);
    // The rows were made with empty descriptions, so this first call fills them in. It must stay
    // after the creation of both rows and the menu, which it uses.
    refresh();
}

void RemindersPane::refresh()
{
    const NamingStyle style = m_settings->namingStyle();
    m_enabledRow->setDescription(text(Term::remindersDescription, style));
    m_intervalRow->setDescription(text(Term::reminderIntervalDescription, style));
    m_intervalRow->setVisible(m_settings->kelveRemindersEnabled());
    const qint64 hours = m_settings->reminderIntervalHours();
    // The text comes from the stored number and is not looked up among the four choices: a stored
    // 12 passes "12 hours".
    m_interval->setCurrent(hours, intervalLabel(hours));
}

// Keeps no pointer to the settings and needs no refresh: the texts are fixed and each toggle
// follows its own setting.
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
    column->addWidget(new SettingsRow(
        QStringLiteral("Remind me about large unsaved changes"),
        QStringLiteral("Get a nudge when a project has 10 or more unsaved changes sitting for 2+ hours"), false,
        savingToggle(settings, &AppSettings::notifyLargeUnkelvedChanges, &AppSettings::setNotifyLargeUnkelvedChanges,
                     &AppSettings::notifyLargeUnkelvedChangesChanged, "notifyLargeChangesToggle")));
}
