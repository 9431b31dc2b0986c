/*
 * Holds the user's projects and sidebar groups in memory and mirrors them to user defaults as JSON
 * lists. The constructor loads both lists; after that, a change edits the in-memory record, emits
 * the change signal and then saves the whole list, so slots see the new value before it is stored.
 * Some project changes also rewrite the metadata file in the project's folder. Adding a folder
 * runs as a coroutine: the path is cleaned, a repository is prepared if needed, and the folder is
 * registered, with a check after a wait that the store still exists.
 */
#include "projects/ProjectStore.h"

#include "git/FileSystemError.h"
#include "git/FolderFile.h"
#include "git/GitIgnoreFile.h"
#include "git/GitRemote.h"
#include "git/GitSetup.h"
#include "platform/UserDefaults.h"
#include "projects/FolderMetadataFile.h"
#include "projects/RepositoryDiscovery.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>

namespace {
const QString kProjectsKey = QStringLiteral("vimbokelve.projects");
const QString kGroupsKey = QStringLiteral("vimbokelve.groups");
// Appended to a list's key, so the projects backup lives under "vimbokelve.projects.bak".
const QString kBackupSuffix = QStringLiteral(".bak");
const QString kLoadError = QStringLiteral("Could not load your projects. Try restarting VimboKelve.");
const QString kDash = QString::fromUtf16(u" — ");

void console(const QString& line)
{
    // The length is passed explicitly and the stream flushed at once, so the line shows up
    // promptly even when stdout is a pipe or a file.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A key that was never written gives an empty array, which load() takes as nothing stored rather
// than as damage.
QByteArray storedBytes(const QString& key)
{
    return UserDefaults::open()->value(key).toByteArray();
}

// Copies the stored value into the backup key, then stores `bytes`.
void storeWithBackup(const QString& key, const QByteArray& bytes)
{
    auto defaults = UserDefaults::open();
    const QByteArray previous = defaults->value(key).toByteArray();
    // The backup is one save deep: after saving A, B and C the key holds C and the backup B. An
    // empty previous value is skipped so that it can't replace a usable backup.
    if (!previous.isEmpty())
        defaults->setValue(key + kBackupSuffix, previous);
    defaults->setValue(key, bytes);
    UserDefaults::save(*defaults);
}

// An empty list encodes as "[]", which is not an empty byte array, so load() can tell a saved
// empty list from a key with nothing in it.
template <typename Record> QByteArray encodeList(const QList<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: one record that fails to decode rejects the whole list, which lets load() turn
// to the backup instead of going on with some projects silently dropped. `error` is written
// without a null check, so callers must pass a real string. Record numbers in the message count
// from 0, so "Record 2" is the third.
template <typename Record> std::optional<QList<Record>> decodeList(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return std::nullopt;
    }
    if (!doc.isArray()) {
        *error = QStringLiteral("Expected a list.");
        return std::nullopt;
    }
    QList<Record> records;
    const QJsonArray array = doc.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString recordError;
        auto record = Record::fromJson(array[i], &recordError);
        if (!record) {
            *error = QStringLiteral("Record %1: %2.").arg(i).arg(recordError);
            return std::nullopt;
        }
        records.append(*record);
    }
    return records;
}

// Percent-decodes a path that holds "%20" or "%25"; nothing when it holds neither or does not decode cleanly.
std::optional<QString> repairedPath(const QString& path)
{
    // A percent sign is legal in a folder name, so only these two escapes mark a path as encoded.
    // "/home/a/My%20App" becomes "/home/a/My App", while "/home/a/50%" is left as it is.
    if (!path.contains(QLatin1String("%20")) && !path.contains(QLatin1String("%25")))
        return std::nullopt;
    const QByteArray utf8 = path.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        // Once a path counts as encoded, every percent sign must begin a full two-digit escape.
        // "/a%20b/50%" fails here at its last character, and the path is kept whole rather than
        // half decoded.
        if (i + 2 >= utf8.size() || !isxdigit(uchar(utf8[i + 1])) || !isxdigit(uchar(utf8[i + 2])))
            return std::nullopt;
        bytes += char(QByteArray(utf8.constData() + i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    // The escapes are collected as bytes first because one character may span several of them:
    // "%C3%A9" is a single letter. Stateless makes a sequence cut off at the end count as an
    // error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, so this must come before hasError() is asked.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || decoded == path)
        return std::nullopt;
    return decoded;
}

// Space separators and tabs, not line breaks.
QString trimSpacesAndTabs(const QString& text)
{
    // The Unicode category also takes in the no-break space. A line feed is a control character,
    // so it stays.
    auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Works on the text alone: "/home/a/site/" and "/home/a/x/../site" both become "/home/a/site", and
// symbolic links are not resolved. Later steps depend on this form, since firstWithPath() compares
// paths as text and a trailing slash would leave QFileInfo::fileName() empty, and so the project
// without a name.
QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(folder);
}

bool hasIgnoreFile(const QString& folder)
{
    const QFileInfo info(QDir(folder).filePath(QStringLiteral(".gitignore")));
    // exists() follows links and is false for one whose target is gone. The second test counts
    // such a link as an ignore file too, so the default is not written over it.
    return info.exists() || info.isSymLink();
}

// A repository without an ignore file that holds dependency or secret folders gets the default ignore file.
void writeTemplateWhenTriggered(const QString& folder)
{
    // Matched by name directly inside the folder; a match deeper down does not count, and files
    // count as well as folders.
    static const QStringList triggers = {QStringLiteral("node_modules"), QStringLiteral(".env"),
                                         QStringLiteral("vendor"),       QStringLiteral("__pycache__"),
                                         QStringLiteral(".next"),        QStringLiteral("Pods")};
    for (const QString& name : triggers) {
        const QFileInfo entry(QDir(folder).filePath(name));
        if (!entry.exists() && !entry.isSymLink())
            continue;
        try {
            // Doesn't look for an ignore file itself, so callers must have found none with
            // hasIgnoreFile(). The first trigger found settles it, and a failed write is passed
            // over so that adding the folder can go on.
            GitService::FolderFile::write(GitService::IgnoreFile::path(folder), GitService::defaultGitignore().toUtf8());
        } catch (const FileSystemError&) {
        }
        return;
    }
}

// A folder without a repository gets one, and the default ignore file with a first snapshot when it has none.
QCoro::Task<> initialiseRepository(QString folder)
{
    // Failures end here and are not passed on: the caller registers the folder whether or not it
    // now has a repository. The coroutine touches no store state, so it may finish after the store
    // is gone; callers test for that themselves. `folder` is taken by value because it must
    // outlive the caller's argument across the waits.
    try {
        co_await GitService::initRepository(folder);
    } catch (const std::exception&) {
        co_return;
    }
    if (hasIgnoreFile(folder))
        co_return;
    try {
        co_await GitService::setUpProject(folder);
    } catch (const std::exception&) {
    }
}
} // namespace

ProjectStore::ProjectStore(QObject* parent) : QObject(parent)
{
    // Loading comes first because the next step walks the loaded projects. Signals emitted in here
    // reach no outside listener, as nobody has had the object to connect to yet; users of the
    // store read its state after construction.
    load();
    startAccessingAllProjects();
}

ProjectStore::~ProjectStore() = default;

// This setter and the three after it emit only on a real difference, so assigning an equal value
// causes no refresh. None of them saves; that is left to the caller.
void ProjectStore::setProjects(const QList<Project>& projects)
{
    if (m_projects == projects)
        return;
    m_projects = projects;
    Q_EMIT projectsChanged();
}

void ProjectStore::setGroups(const QList<ProjectGroup>& groups)
{
    if (m_groups == groups)
        return;
    m_groups = groups;
    Q_EMIT groupsChanged();
}

void ProjectStore::setActiveProjectId(const std::optional<QUuid>& id)
{
    if (m_activeProjectId == id)
        return;
    m_activeProjectId = id;
    Q_EMIT activeProjectIdChanged();
}

void ProjectStore::setLoadError(const std::optional<QString>& error)
{
    if (m_loadError == error)
        return;
    m_loadError = error;
    Q_EMIT loadErrorChanged();
}

// ---- Display order

bool ProjectStore::isOrderedBefore(const Project& a, const Project& b) const
{
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    // One number above 0 anywhere switches the whole list to manual order. This looks at the
    // store's full list, not the one being sorted, so the sidebar's sections all agree on the
    // mode.
    const bool manual =
        std::any_of(m_projects.begin(), m_projects.end(), [](const Project& p) { return p.sortOrder > 0; });
    // New projects start at 0, so in manual mode they come before the numbered ones of the same
    // pin state until the next move numbers them too.
    if (manual)
        return a.sortOrder < b.sortOrder;
    // In automatic order, projects without a snapshot come first.
    if (!a.lastKelvedAt && b.lastKelvedAt)
        return true;
    if (a.lastKelvedAt && !b.lastKelvedAt)
        return false;
    // By now both have a snapshot or neither has, so snapshot times are compared with each other
    // and creation times with each other, never mixed. The newer one goes first.
    const QDateTime stampA = a.lastKelvedAt.value_or(a.createdAt);
    const QDateTime stampB = b.lastKelvedAt.value_or(b.createdAt);
    return stampA > stampB;
}

void ProjectStore::sortProjects(QList<Project>& list) const
{
    // Stable, so projects that tie keep their order in the stored list and don't swap places
    // between refreshes.
    std::stable_sort(list.begin(), list.end(),
                     [this](const Project& a, const Project& b) { return isOrderedBefore(a, b); });
}

// Pinning wins over grouping: a pinned project is listed here and left out of the two lists below,
// though it keeps its group and returns there when unpinned.
QList<Project> ProjectStore::pinnedProjects() const
{
    QList<Project> list = m_projects;
    sortProjects(list);
    list.removeIf([](const Project& p) { return !p.isPinned; });
    return list;
}

QList<Project> ProjectStore::projectsInGroup(const QUuid& groupId) const
{
    QList<Project> list = m_projects;
    sortProjects(list);
    // An absent group compares unequal to any id, so ungrouped projects drop out here without a
    // separate test.
    list.removeIf([&](const Project& p) { return p.isPinned || p.groupId != groupId; });
    return list;
}

QList<Project> ProjectStore::ungroupedProjects() const
{
    QList<Project> list = m_projects;
    sortProjects(list);
    list.removeIf([](const Project& p) { return p.isPinned || p.groupId.has_value(); });
    return list;
}

// ---- Folder access

void ProjectStore::startAccessingAllProjects()
{
    // Walks a copy because startAccessing() may change the list and emit a signal whose slots
    // could change it too.
    const QList<Project> copy = m_projects;
    for (const Project& project : copy)
        startAccessing(project);
}

// Returns the remembered path if there is one, otherwise resolves the bookmark. With no bookmark
// to resolve, nothing is remembered and the stored path stays as it was.
std::optional<QString> ProjectStore::startAccessing(const Project& project)
{
    if (const auto it = m_activeBookmarkURLs.constFind(project.id); it != m_activeBookmarkURLs.constEnd())
        return *it;
    const std::optional<QUrl> url = project.resolveBookmarkURL();
    if (!url)
        return std::nullopt;
    const QString path = url->toLocalFile();
    // Remembered before the signal below, so a slot that asks for the same project again gets the
    // answer from the map instead of coming back through here.
    m_activeBookmarkURLs.insert(project.id, path);
    const int index = indexOf(project.id);
    if (index >= 0 && m_projects[index].path != path) {
        m_projects[index].path = path;
        Q_EMIT projectsChanged();
        saveProjects();
    }
    return path;
}

// ---- Persistence

void ProjectStore::saveProjects()
{
    storeWithBackup(kProjectsKey, encodeList(m_projects));
}

void ProjectStore::saveGroups()
{
    storeWithBackup(kGroupsKey, encodeList(m_groups));
}

// For each list: empty storage leaves the list empty without an error, a good list is used, and a
// bad one falls back to the backup. If the projects have no usable backup, the list is emptied and
// the load error set; for groups the failure only goes to the console.
void ProjectStore::load()
{
    const QByteArray projectBytes = storedBytes(kProjectsKey);
    if (!projectBytes.isEmpty()) {
        QString error;
        if (auto decoded = decodeList<Project>(projectBytes, &error)) {
            bool repaired = false;
            for (Project& project : *decoded) {
                if (auto path = repairedPath(project.path)) {
                    project.path = *path;
                    repaired = true;
                }
            }
            // Must precede the save, which writes m_projects and not the decoded list.
            setProjects(*decoded);
            if (repaired)
                saveProjects();
        } else {
            console(QStringLiteral("ProjectStore: failed to decode projects, attempting backup") + kDash + error);
            const QByteArray backup = storedBytes(kProjectsKey + kBackupSuffix);
            if (backup.isEmpty()) {
                setLoadError(kLoadError);
                setProjects({});
            } else if (auto restored = decodeList<Project>(backup, &error)) {
                setProjects(*restored);
                console(QStringLiteral("ProjectStore: restored %1 projects from backup").arg(restored->size()));
            } else {
                console(QStringLiteral("ProjectStore: backup decode also failed") + kDash + error);
                setLoadError(kLoadError);
                setProjects({});
            }
        }
    }

    const QByteArray groupBytes = storedBytes(kGroupsKey);
    if (!groupBytes.isEmpty()) {
        QString error;
        if (auto decoded = decodeList<ProjectGroup>(groupBytes, &error)) {
            setGroups(*decoded);
        } else {
            console(QStringLiteral("ProjectStore: failed to decode groups, attempting backup") + kDash + error);
            const QByteArray backup = storedBytes(kGroupsKey + kBackupSuffix);
            if (backup.isEmpty()) {
                setGroups({});
            } else if (auto restored = decodeList<ProjectGroup>(backup, &error)) {
                setGroups(*restored);
                console(QStringLiteral("ProjectStore: restored %1 groups from backup").arg(restored->size()));
            } else {
                console(QStringLiteral("ProjectStore: groups backup decode also failed") + kDash + error);
                setGroups({});
            }
        }
    }
}

// ---- Changes

int ProjectStore::indexOf(const QUuid& id) const
{
    for (int i = 0; i < m_projects.size(); ++i) {
        if (m_projects[i].id == id)
            return i;
    }
    return -1;
}

int ProjectStore::groupIndexOf(const QUuid& id) const
{
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == id)
            return i;
    }
    return -1;
}

// The shared path for editing one project: change, signal, save, then the folder file if asked. An
// unknown id does nothing at all. There is no comparison with the old value, so setting the same
// value still signals and saves. Pass true for `writesMetadata` when the change should reach the
// folder's file at once.
template <typename Change> void ProjectStore::changeProject(const QUuid& id, bool writesMetadata, Change change)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    change(m_projects[index]);
    Q_EMIT projectsChanged();
    saveProjects();
    if (writesMetadata)
        writeFolderMetadata(id);
}

// Exact text comparison, so `path` must already be in the form cleanFolder() gives.
std::optional<Project> ProjectStore::firstWithPath(const QString& path) const
{
    for (const Project& project : m_projects) {
        if (project.path == path)
            return project;
    }
    return std::nullopt;
}

// Doesn't check for duplicates; callers that need one entry per folder ask firstWithPath() first.
// It also leaves the folder file alone, because registerFolder() still has to read what came with
// the folder before that is overwritten.
Project ProjectStore::addProject(const QString& name, const QString& path, const std::optional<QString>&)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.path = path;
    project.createdAt = QDateTime::currentDateTimeUtc();
    m_projects.append(project);
    Q_EMIT projectsChanged();
    saveProjects();
    return project;
}

// Drops the record only; the folder and its files stay on disk.
void ProjectStore::removeProject(const QUuid& id)
{
    m_activeBookmarkURLs.remove(id);
    const auto removed = m_projects.removeIf([&](const Project& p) { return p.id == id; });
    if (removed > 0)
        Q_EMIT projectsChanged();
    saveProjects();
}

void ProjectStore::renameProject(const QUuid& id, const QString& name)
{
    // "  My App " is stored as "My App". A name of nothing but blanks trims to empty, and the old
    // name is kept.
    const QString trimmed = trimSpacesAndTabs(name);
    if (trimmed.isEmpty())
        return;
    changeProject(id, true, [&](Project& p) { p.name = trimmed; });
}

void ProjectStore::updatePath(const QUuid& projectId, const QString& path)
{
    // Where the project lies is not part of the folder metadata, so only the stored list is
    // written. The same goes for pinning and group membership.
    changeProject(projectId, false, [&](Project& p) { p.path = path; });
}

void ProjectStore::markForked(const QUuid& projectId, const QString& owner)
{
    changeProject(projectId, false, [&](Project& p) {
        p.isForked = true;
        p.forkedFromOwner = owner;
    });
}

void ProjectStore::togglePin(const QUuid& projectId)
{
    changeProject(projectId, false, [](Project& p) { p.isPinned = !p.isPinned; });
}

void ProjectStore::moveProject(const QUuid& draggedId, const QUuid& targetId)
{
    if (draggedId == targetId)
        return;
    // Positions are taken from the displayed order over all projects, not from the order in which
    // they are stored.
    QList<Project> ordered = m_projects;
    sortProjects(ordered);
    auto position = [&](const QUuid& id) -> qsizetype {
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            if (ordered[i].id == id)
                return i;
        }
        return -1;
    };
    const qsizetype from = position(draggedId);
    const qsizetype to = position(targetId);
    if (from < 0 || to < 0)
        return;
    // The dragged project takes the target's position and those between shift by one. With A B C
    // D, A onto C gives B C A D, and D onto B gives A D B C.
    ordered.move(from, to);
    for (qsizetype k = 0; k < ordered.size(); ++k) {
        const int index = indexOf(ordered[k].id);
        // Every project is renumbered from 1, which also switches isOrderedBefore() to manual
        // order. Only the numbers change; the stored list keeps its own sequence.
        if (index >= 0)
            m_projects[index].sortOrder = k + 1;
    }
    Q_EMIT projectsChanged();
    saveProjects();
}

void ProjectStore::updateLastKelvedAt(const QUuid& projectId, const QDateTime& date)
{
    changeProject(projectId, true, [&](Project& p) { p.lastKelvedAt = date; });
}

void ProjectStore::markBackedUp(const QUuid& projectId, const QString& remoteURL, const QDateTime& date)
{
    // The flag, address, time and cleared error change in one step, so neither listeners nor the
    // saved list see a synced project that still carries an old error.
    changeProject(projectId, true, [&](Project& p) {
        p.isSynced = true;
        p.remoteURL = remoteURL;
        p.lastBackedUpAt = date;
        p.lastBackupError.reset(); // whichever way it went up
    });
}

void ProjectStore::setLastBackupError(const QUuid& projectId, const std::optional<QString>& error)
{
    // Passing nothing clears the error.
    changeProject(projectId, true, [&](Project& p) { p.lastBackupError = error; });
}

void ProjectStore::updateLastPublishedAt(const QUuid& projectId, const QDateTime& date)
{
    // Moves the date only; publishedHere is untouched, so this alone never makes a record of a
    // publish from this machine.
    changeProject(projectId, true, [&](Project& p) { p.lastPublishedAt = date; });
}

void ProjectStore::recordPublishedHere(const QUuid& projectId, const QDateTime& date, const PublishTarget& target)
{
    changeProject(projectId, true, [&](Project& p) {
        p.lastPublishedAt = date;
        p.publishedHere = target;
        // The target keeps an empty folder as the server's top folder, while the project's own
        // field expresses the same by being absent. A folder "site/blog" is stored in both.
        p.publishRemotePath = target.folder.isEmpty() ? std::nullopt : std::optional<QString>(target.folder);
    });
}

void ProjectStore::setPublishRemotePath(const QUuid& projectId, const std::optional<QString>& path)
{
    changeProject(projectId, true, [&](Project& p) { p.publishRemotePath = path; });
}

// Returns a copy, so later changes in the store don't show in it and edits to it change nothing.
std::optional<Project> ProjectStore::project(const QUuid& id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_projects[index];
}

ProjectGroup ProjectStore::createGroup(const QString& name)
{
    // Numbers go one past the highest in use, so a new group sorts last: the first gets 1, and
    // after groups with 3 and 1 the next gets 4.
    qint64 highest = 0;
    for (const ProjectGroup& g : m_groups)
        highest = std::max(highest, g.sortOrder);
    ProjectGroup group{QUuid::createUuid(), name, highest + 1, true};
    m_groups.append(group);
    Q_EMIT groupsChanged();
    saveGroups();
    return group;
}

void ProjectStore::renameGroup(const QUuid& id, const QString& name)
{
    const int index = groupIndexOf(id);
    if (index < 0)
        return;
    m_groups[index].name = name;
    Q_EMIT groupsChanged();
    saveGroups();
}

// Members are released and saved before the group itself goes. If only the first save were to
// happen, an empty group would remain; the other way round, projects would name a group that no
// longer exists and be in neither a group nor the ungrouped list.
void ProjectStore::deleteGroup(const QUuid& id)
{
    bool changed = false;
    for (Project& p : m_projects) {
        if (p.groupId == id) {
            p.groupId.reset();
            changed = true;
        }
    }
    if (changed)
        Q_EMIT projectsChanged();
    saveProjects();
    if (m_groups.removeIf([&](const ProjectGroup& g) { return g.id == id; }) > 0)
        Q_EMIT groupsChanged();
    saveGroups();
}

void ProjectStore::setGroup(const QUuid& projectId, const std::optional<QUuid>& groupId)
{
    changeProject(projectId, false, [&](Project& p) { p.groupId = groupId; });
}

void ProjectStore::toggleGroupExpanded(const QUuid& id)
{
    const int index = groupIndexOf(id);
    if (index < 0)
        return;
    m_groups[index].isExpanded = !m_groups[index].isExpanded;
    Q_EMIT groupsChanged();
    saveGroups();
}

std::optional<ProjectGroup> ProjectStore::group(const QUuid& id) const
{
    const int index = groupIndexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_groups[index];
}

// Looks the project up again by id, so the file gets the values as they stand now, including
// anything a slot changed during the signal before it.
void ProjectStore::writeFolderMetadata(const QUuid& projectId)
{
    const auto p = project(projectId);
    if (!p)
        return;
    // A project whose folder is gone shows as missing already.
    if (!FolderMetadataFile::write(*p) && QFileInfo(p->path).isDir())
        reportFolderFileNotSaved(metadataNotSavedText(p->name));
}

void ProjectStore::reportFolderFileNotSaved(const QString& sentence)
{
    Q_EMIT folderFileNotSaved(sentence);
}

namespace {
const QString folderFileHint =
    QString::fromUtf16(u" The disk may be full, or the folder may not let you make changes.");
}

QString ProjectStore::metadataNotSavedText(const QString& projectName)
{
    return QString::fromUtf16(u"VimboKelve couldn’t update “.vimbokelve.json” in “") + projectName
        + QString::fromUtf16(u"”, so it still holds the project’s details from before.") + folderFileHint;
}

QString ProjectStore::tossedIdeaNotSavedText(const QString& ideaName)
{
    return QString::fromUtf16(u"VimboKelve couldn’t note the tossed idea “") + ideaName
        + QString::fromUtf16(u"” in your project folder, so the timeline won’t show it.") + folderFileHint;
}

// ---- Adding folders

QCoro::Task<Project> ProjectStore::registerFolder(QString folder)
{
    // Tracks whether the store is destroyed during the wait below; members must not be touched
    // after that.
    QPointer<ProjectStore> self(this);
    Project working = addProject(QFileInfo(folder).fileName(), folder, folder);

    // Metadata that came with the folder is taken over only if it tells of sharing or publishing.
    // Otherwise the new record stands, and the write at the end replaces the file.
    if (const auto metadata = FolderMetadataFile::read(folder); metadata && metadata->saysSharedOrPublished()) {
        // Looked up afresh because slots of addProject()'s signal may have moved or removed the
        // entry.
        const int index = indexOf(working.id);
        if (index >= 0) {
            m_projects[index].apply(*metadata);
            Q_EMIT projectsChanged();
            saveProjects();
            working = m_projects[index];
        }
    }

    if (GitService::isRepository(folder)) {
        std::optional<QString> origin;
        try {
            // A repository without a readable origin is normal here: the failure is swallowed and
            // the project simply isn't marked as backed up.
            origin = co_await GitService::remoteURL(QStringLiteral("origin"), folder);
        } catch (const std::exception&) {
        }
        if (!self)
            co_return working;
        // The folder's own configuration is outside input: an address that fails the check is not kept.
        if (origin && GitService::isSafeRemoteURL(*origin))
            markBackedUp(working.id, *origin, QDateTime::currentDateTimeUtc());
    }

    // Gone if the project was removed during the wait; then no file is written and the last known
    // copy is returned.
    if (const auto stored = project(working.id)) {
        writeFolderMetadata(stored->id);
        working = *stored;
    }
    co_return working;
}

std::optional<QString> ProjectStore::folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    // The root folder "/" has no file name, so the message shows the path instead.
    const QString name = info.fileName().isEmpty() ? folder : info.fileName();
    if (!info.exists())
        return QStringLiteral("The folder “%1” doesn’t exist. Choose another folder.").arg(name);
    // For a folder, the execute permission is what allows entering it; being readable alone would
    // only let its names be listed.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return QStringLiteral("VimboKelve can’t read the folder “%1”. Check that you can open it, then try again.")
            .arg(name);
    return std::nullopt;
}

// Refuses a folder that is already registered, where openExistingProjects() hands back the
// existing project. A refusal emits folderRefused and returns nothing.
QCoro::Task<std::optional<Project>> ProjectStore::createNewProject(QString chosen)
{
    QPointer<ProjectStore> self(this);
    const QString folder = cleanFolder(chosen);
    if (const std::optional<QString> problem = folderProblem(folder)) {
        Q_EMIT folderRefused(*problem);
        co_return std::nullopt;
    }
    if (const auto registered = firstWithPath(folder)) {
        Q_EMIT folderRefused(QStringLiteral("“%1” is already one of your projects.").arg(registered->name));
        co_return std::nullopt;
    }
    if (!GitService::isRepository(folder))
        co_await initialiseRepository(folder);
    if (!self)
        co_return std::nullopt;
    co_return co_await registerFolder(folder);
}

QCoro::Task<QList<Project>> ProjectStore::openExistingProjects(QStringList chosen)
{
    // The store may vanish at a wait. The test at the top of the loop covers the registration that
    // ends each round, and what was gathered so far is returned.
    QPointer<ProjectStore> self(this);
    QList<Project> result;
    for (const QString& choice : chosen) {
        if (!self)
            co_return result;
        const QString folder = cleanFolder(choice);
        if (const std::optional<QString> problem = folderProblem(folder)) {
            Q_EMIT folderRefused(*problem);
            continue;
        }
        if (const auto registered = firstWithPath(folder)) {
            if (GitService::isRepository(folder)) {
                result << *registered;
                continue;
            }
            // A registered folder that has lost its repository is registered from scratch, so it
            // gets a new id and loses its pin, group and position.
            removeProject(registered->id);
        }

        const QStringList repositories = discoverRepositories(folder);
        // Two or more repositories become one new group named after the chosen folder. With fewer,
        // the chosen folder itself is registered as a single project.
        if (repositories.size() >= 2) {
            const ProjectGroup group = createGroup(QFileInfo(folder).fileName());
            for (const QString& repository : repositories) {
                Project member;
                // A repository that is already a project is not added again, but it does move from
                // its present group into the new one.
                if (const auto known = firstWithPath(repository)) {
                    member = *known;
                } else {
                    member = co_await importProject(repository);
                    if (!self)
                        co_return result;
                }
                setGroup(member.id, group.id);
                member.groupId = group.id;
                // Read back so the result shows the stored state. The copy, with its group set by
                // hand above, serves only if the project has been removed meanwhile.
                result << project(member.id).value_or(member);
            }
            continue;
        }

        if (!GitService::isRepository(folder))
            co_await initialiseRepository(folder);
        else if (!hasIgnoreFile(folder))
            writeTemplateWhenTriggered(folder);
        if (!self)
            co_return result;
        result << co_await registerFolder(folder);
    }
    co_return result;
}

// Prepares one repository and registers it: an existing ignore file gets the guardrails, a missing
// one may get the default. Neither failing stops the import.
QCoro::Task<Project> ProjectStore::importProject(QString folder)
{
    QPointer<ProjectStore> self(this);
    folder = cleanFolder(folder);
    if (GitService::isRepository(folder)) {
        if (hasIgnoreFile(folder)) {
            try {
                GitService::addSafetyGuardrails(folder);
            } catch (const std::exception&) {
            }
        } else {
            writeTemplateWhenTriggered(folder);
        }
    } else {
        co_await initialiseRepository(folder);
        // An empty project stands for a vanished store; openExistingProjects() tests for that
        // before using the result.
        if (!self)
            co_return Project{};
    }
    co_return co_await registerFolder(folder);
}
