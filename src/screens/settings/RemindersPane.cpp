/*
 * Edits the reminder settings in two rows, a switch and an interval dropdown. A choice in the
 * dropdown goes only to the settings object, whose change signals lead to refresh(); that sets the
 * descriptions, the interval row's visibility and the dropdown's current entry from the stored
 * values. The constructor ends with the same call, so the first display and later updates share
 * one path.
 */
#include "screens/settings/RemindersPane.h"

#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "screens/settings/SettingsControls.h"

#include <QVBoxLayout>

QString RemindersPane::intervalLabel(qint64 hours)
{
    return hours == 24 ? QStringLiteral("24 hours (daily)") : QString::number(hours) + QStringLiteral(" hours");
}

QString RemindersPane::groupTitle(int namingStyle)
{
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
    // The qint64 loop variable gives each choice the same value type that refresh() later passes
    // to setCurrent().
    for (qint64 hours : {2, 4, 8, 24})
        choices.append({intervalLabel(hours), hours});
    m_interval = new SettingsMenu(220, choices);
    m_interval->setObjectName(QStringLiteral("reminderIntervalMenu"));
    connect(m_interval, &SettingsMenu::chosen, this,
            [this](const QVariant& value) { m_settings->setReminderIntervalHours(value.toLongLong()); });
    m_intervalRow = new SettingsRow(QStringLiteral("Remind after"), QString(), false, m_interval);
    m_intervalRow->setObjectName(QStringLiteral("reminderIntervalRow"));
    column->addWidget(m_intervalRow);

    for (auto signal : {&AppSettings::kelveRemindersEnabledChanged, &AppSettings::reminderIntervalHoursChanged,
                        &AppSettings::namingStyleChanged})
        connect(settings, signal, this, &RemindersPane::refresh);
    refresh();
}

void RemindersPane::refresh()
{
    const NamingStyle style = m_settings->namingStyle();
    m_enabledRow->setDescription(text(Term::remindersDescription, style));
    m_intervalRow->setDescription(text(Term::reminderIntervalDescription, style));
    // Hiding the row leaves the stored interval alone, so turning reminders on again brings back
    // the earlier choice.
    m_intervalRow->setVisible(m_settings->kelveRemindersEnabled());
    const qint64 hours = m_settings->reminderIntervalHours();
    m_interval->setCurrent(hours, intervalLabel(hours));
}
