/*
 * Keeps track of which screen is shown and which one came before it, and supplies the fixed word
 * list of the glossary screen. A destination's text id is its identity: equality, hashing and the
 * no-change tests all go through it. navigate() is the step that ties the two stored destinations
 * together; the setters each change one of them and emit its signal, and only when the value
 * really differs. History is one step deep, so going from A to B and back to A leaves B as the
 * previous destination.
 */
#include "projects/NavigationState.h"

#include <QHash>

// Equality and qHash() are built on this text, so two kinds must never share one. The project id
// counts only for Kind::project; on another kind it is ignored, and two such destinations compare
// equal whatever their projectId holds.
QString NavigationDestination::id() const
{
    switch (kind) {
    case Kind::dashboard: return QStringLiteral("dashboard");
    case Kind::project: return QStringLiteral("project-") + projectId.toString(QUuid::WithoutBraces).toUpper();
    case Kind::glossary: return QStringLiteral("glossary");
    case Kind::settings: return QStringLiteral("settings");
    }
    // Reached only when kind holds a value outside the enumerators; the switch has no default.
    return {};
}

// Hashes the same text that operator== compares, which keeps equal destinations in the same hash
// bucket.
size_t qHash(const NavigationDestination& destination, size_t seed)
{
    return qHash(destination.id(), seed);
}

NavigationState::NavigationState(QObject* parent) : QObject(parent) {}

void NavigationState::setCurrentDestination(const NavigationDestination& destination)
{
    if (m_current == destination)
        return;
    m_current = destination;
    Q_EMIT currentDestinationChanged();
}

void NavigationState::setPreviousDestination(const std::optional<NavigationDestination>& destination)
{
    if (m_previous == destination)
        return;
    m_previous = destination;
    Q_EMIT previousDestinationChanged();
}

void NavigationState::navigate(const NavigationDestination& destination)
{
    if (destination.id() == m_current.id())
        return;
    // The previous destination is stored first, while m_current still holds the old one. A
    // listener to previousDestinationChanged therefore still sees the old current destination, and
    // a listener to currentDestinationChanged sees both new values.
    setPreviousDestination(m_current);
    setCurrentDestination(destination);
}

const QList<GlossaryEntry>& glossaryEntries()
{
    // The lambda runs on the first call only. The ids are random and made at that moment, so they
    // stay fixed while the process runs but differ in the next one: don't store them.
    static const QList<GlossaryEntry> entries = [] {
        const char16_t* rows[][3] = {
            {u"Kelve it", u"git commit", u"Save a snapshot of your project at this moment"},
            {u"What changed?", u"git diff", u"See what files have been added, changed, or removed"},
            {u"Go back to this", u"git checkout <hash> -- .", u"Restore all files to a previous snapshot"},
            {u"Try an idea", u"git branch", u"Experiment safely without breaking your main project"},
            {u"Experimenting", u"feature branch",
             u"You’re on an idea branch — your main project is safe while you explore"},
            {u"Keep this idea", u"git merge", u"Add your experiment into your main project"},
            {u"Toss it", u"git branch -d", u"Throw away an experiment and go back to main"},
            {u"Peek", u"git diff <hash>", u"See what changed in a specific snapshot"},
            {u"Share", u"git push", u"Send your work to the shared cloud so it’s saved and your teammates can get it"},
            {u"Publish updates", u"deploy", u"Push new changes to your live website"},
            {u"Put it online", u"deploy", u"Make your project live on the internet with a real URL"},
            {u"Project description", u"README", u"A summary visitors see when they visit your project on GitHub"},
            {u"All kelved", u"clean working tree", u"Everything is saved — no unkelved changes"},
            {u"Get a copy", u"git clone", u"Download an existing project from GitHub to your computer"},
            {u"Get latest", u"git pull", u"Download the newest changes from GitHub"},
            {u"Undo last save", u"git reset --soft HEAD~1",
             u"Undo your most recent kelve and put the files back as unsaved changes"},
            {u"Out of sync", u"Diverged",
             u"Your project and the shared cloud have both changed separately. This can happen if you worked on two "
             u"computers without syncing. VimboKelve will help you choose which version to keep."},
            {u"Paused work", u"git stash",
             u"Your unfinished changes were temporarily set aside — like covering your half-prepped ingredients and "
             u"putting them in the fridge while you handle something urgent. When you’re ready, everything will be "
             u"right where you left it."},
        };
        QList<GlossaryEntry> list;
        for (const auto& row : rows)
            list.append({QUuid::createUuid(), QString::fromUtf16(row[0]), QString::fromUtf16(row[1]),
                         QString::fromUtf16(row[2])});
        return list;
    }();
    return entries;
}
