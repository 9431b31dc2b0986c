/*
 * Lists the Git repositories one and two levels under a chosen folder. Both levels go through the
 * same listing step, which drops hidden and skipped names before anything is tested for a
 * repository. A sub-folder that is itself a repository goes into the result and is not searched
 * further; any other has its direct sub-folders tested. The gathered absolute paths are then
 * sorted by their last component, so the result does not show which level a path came from.
 */
#include "projects/RepositoryDiscovery.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {
// Compares the whole name and minds letter case: `build` is skipped, while `Build` and
// `build-tools` are searched.
bool isSkipped(const QString& name)
{
    static const QSet<QString> skipped = {QStringLiteral("node_modules"), QStringLiteral(".git"), QStringLiteral("Pods"),
                                          QStringLiteral("vendor"),       QStringLiteral("__pycache__"),
                                          QStringLiteral("dist"),         QStringLiteral("build"),
                                          QStringLiteral(".next")};
    return skipped.contains(name);
}

// Visible sub-folders (links followed), by name.
QFileInfoList subfolders(const QString& folder)
{
    QFileInfoList result;
    // A missing or unreadable folder gives an empty list here, so the search finds nothing instead
    // of failing.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isHidden() || isSkipped(entry.fileName()))
            continue;
        // isDir() looks at a link's target, so a link to a folder is kept, while plain files and
        // broken links drop out.
        if (entry.isDir())
            result << entry;
    }
    return result;
}

bool holdsRepository(const QFileInfo& folder)
{
    // Only a `.git` folder counts. Linked worktrees and submodules, where Git writes `.git` as a
    // file, are not found.
    return QFileInfo(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".git"))).isDir();
}
}

QStringList discoverRepositories(const QString& folder)
{
    QStringList found;
    for (const QFileInfo& entry : subfolders(folder)) {
        if (holdsRepository(entry)) {
            found << entry.absoluteFilePath();
            // Repositories nested in this one are left out. With `a/.git`, `a/x/.git` and
            // `b/c/.git`, the result holds `a` and `c`; `b/c/d/.git` would be too deep.
            continue;
        }
        for (const QFileInfo& inner : subfolders(entry.absoluteFilePath())) {
            if (holdsRepository(inner))
                found << inner.absoluteFilePath();
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare one by one, so `app10` comes before `app2`.
    collator.setNumericMode(false);
    const QLocale locale;
    // Stable, so folders with equal names under different parents keep the order in which they
    // were found.
    std::stable_sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
        return collator.compare(locale.toLower(QFileInfo(a).fileName()), locale.toLower(QFileInfo(b).fileName())) < 0;
    });
    return found;
}
