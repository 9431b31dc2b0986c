#pragma once
#include "design/AppContext.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class SettingsGroup;
class SkillPane;
class PublishingPane;

// The settings destination: one scrolling page with a header and ten groups in a fixed order. The groups edit
// the shared settings in place and store what they cover the moment it changes.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(const AppContext& context, QWidget* parent = nullptr);

    // The groups, top to bottom.
    QList<SettingsGroup*> groups() const { return m_groups; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // The tour while it is shown.
    QDialog* welcomeTour() const { return m_tour; }
    // Replays the welcome tour through the context's `makeWelcomeTour`; without one it does nothing.
    void showWelcomeTour();

    // "1.0" and "1" when the application names none.
    static QString versionText();
    static QString buildText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsGroup* addGroup(const QString& icon, const QString& title, QWidget* content, const char* name);

    AppContext m_context;
    QScrollArea* m_scroll;
    QList<SettingsGroup*> m_groups;
    QPointer<QDialog> m_tour;
    SkillPane* m_skill;
    PublishingPane* m_publishing;
};
