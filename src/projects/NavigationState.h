#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// What the main window shows beside its sidebar.
struct NavigationDestination {
    enum class Kind { dashboard, project, glossary, settings };
    Kind kind = Kind::dashboard;
    QUuid projectId; // only for project

    static NavigationDestination dashboard() { return {Kind::dashboard, {}}; }
    static NavigationDestination project(const QUuid& id) { return {Kind::project, id}; }
    static NavigationDestination glossary() { return {Kind::glossary, {}}; }
    static NavigationDestination settings() { return {Kind::settings, {}}; }

    // "dashboard", "project-<UUID in upper case>", "glossary", "settings".
    QString id() const;
    bool operator==(const NavigationDestination& other) const { return id() == other.id(); }
};

size_t qHash(const NavigationDestination& destination, size_t seed = 0);

// Holds the destination shown and the one before it. Lives on the GUI thread.
class NavigationState : public QObject {
    Q_OBJECT
public:
    explicit NavigationState(QObject* parent = nullptr);

    NavigationDestination currentDestination() const { return m_current; }
    void setCurrentDestination(const NavigationDestination& destination);
    std::optional<NavigationDestination> previousDestination() const { return m_previous; }
    void setPreviousDestination(const std::optional<NavigationDestination>& destination);

    // Does nothing when `destination` is the current one; otherwise remembers the current one as previous.
    void navigate(const NavigationDestination& destination);

Q_SIGNALS:
    void currentDestinationChanged();
    void previousDestinationChanged();

private:
    NavigationDestination m_current = NavigationDestination::dashboard();
    std::optional<NavigationDestination> m_previous;
};

// One entry of the glossary screen: a friendly word, the git word it stands for and a plain explanation.
struct GlossaryEntry {
    QUuid id;
    QString vimboTerm;
    QString gitTerm;
    QString description;
};

// The fixed glossary, built once per process.
const QList<GlossaryEntry>& glossaryEntries();
