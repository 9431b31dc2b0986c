/*
 * Reads what sftp and curl print about remote folders, and picks the local files that go up.
 * parseListing passes lines through isNoise and entryLine, then filters with isUsableRemoteName
 * and sorts; the smaller parsers look for a single telling line in a transcript or in script
 * output. On the local side publishFolder settles on a canonical folder, and scanFiles walks a
 * folder and gives each file its path relative to it. Apart from constant tables nothing is kept
 * between calls.
 */
#include "services/FTPListing.h"

#include "projects/Project.h"
#include "services/FTPError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace FTPService {

namespace {

bool isNoise(const QString& line)
{
    // Compared with the lower-cased line, so a new prefix has to be written in lower case to
    // match.
    static const QStringList noise{QStringLiteral("spawn "),       QStringLiteral("sftp>"),
                                   QStringLiteral("connected to"), QStringLiteral("total "),
                                   QStringLiteral("remote working directory:"), QStringLiteral("changing to:")};
    const QString lower = line.toLower();
    return std::any_of(noise.begin(), noise.end(), [&](const QString& p) { return lower.startsWith(p); })
        || lower.contains(QStringLiteral("password"));
}

// One "ls -l" line: eight blank-separated fields, then the rest of the line as the name.
std::optional<RemoteEntry> entryLine(const QString& line)
{
    static const QString types = QStringLiteral("d-lcbps");
    static const QString modeCharacters = QStringLiteral("drwx-lsStT");
    if (line.isEmpty() || !types.contains(line[0]))
        return std::nullopt;
    QStringList fields;
    qsizetype pos = 0;
    // Runs of blanks count as one separator. "drwxr-xr-x 2 ann staff 64 Jan 5 10:00 my site" gives
    // eight fields up to "10:00", and pos stops on the blank before "my site", so blanks inside
    // the name survive.
    while (fields.size() < 8 && pos < line.size()) {
        while (pos < line.size() && line[pos] == QLatin1Char(' '))
            ++pos;
        if (pos >= line.size())
            break;
        const qsizetype start = pos;
        while (pos < line.size() && line[pos] != QLatin1Char(' '))
            ++pos;
        fields << line.mid(start, pos - start);
    }
    if (fields.size() < 8 || pos >= line.size())
        return std::nullopt;
    const QString& mode = fields[0];
    if (mode.size() < 10 || !std::all_of(mode.begin(), mode.end(), [&](QChar c) { return modeCharacters.contains(c); }))
        return std::nullopt;
    return RemoteEntry{line.mid(pos + 1), mode[0] == QLatin1Char('d')}; // after the blank that ended the eighth field
}

} // namespace

QList<RemoteEntry> parseListing(const QString& text, const QString& prefix)
{
    // sftp shows a control character it can't print as "\" and three octal digits.
    static const QRegularExpression escaped(QStringLiteral("\\\\[0-7]{3}"));
    QList<RemoteEntry> entries;
    bool afterEntry = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // An empty line leaves afterEntry as it is, so a name cut by several line breaks is still
        // recognised when its rest arrives.
        if (line.isEmpty())
            continue;
        if (isNoise(line)) {
            afterEntry = false;
            continue;
        }
        std::optional<RemoteEntry> entry = entryLine(line);
        // With the prefix "/www/", "/www/a.txt" becomes "a.txt", while "/www/" alone is no entry.
        // An entry without the prefix is handled like any other foreign line.
        if (entry && (prefix.isEmpty() || (entry->name.startsWith(prefix) && entry->name.size() > prefix.size()))) {
            entry->name = entry->name.mid(prefix.size());
            entries.append(*entry);
            afterEntry = true;
            continue;
        }
        // Anything else right after an entry is the rest of its name, cut by a line break: neither part is real.
        if (afterEntry)
            entries.removeLast();
        // Cleared after one removal, so that a name cut into three lines does not cost the entry
        // before it as well.
        afterEntry = false;
    }
    // Filtered only after the loop: until then the last entry of the list has to be the one that
    // the next line may continue.
    entries.removeIf([](const RemoteEntry& entry) {
        return !isUsableRemoteName(entry.name) || entry.name.contains(escaped);
    });
    // Stable, so names that differ only in case, such as "Readme" and "README", keep the order of
    // the listing.
    std::stable_sort(entries.begin(), entries.end(), [](const RemoteEntry& a, const RemoteEntry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

bool sftpFolderMissing(const QString& transcript)
{
    // The trailing white space in the pattern takes in the carriage return that terminal output
    // leaves before the line break.
    static const QRegularExpression missing(QStringLiteral("^Can't ls: \".*\" not found\\s*$"),
                                            QRegularExpression::MultilineOption);
    return missing.match(transcript).hasMatch();
}

std::optional<QString> sftpWorkingDirectory(const QString& transcript)
{
    const QString marker = QStringLiteral("Remote working directory:");
    for (const QString& raw : transcript.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.startsWith(marker))
            continue;
        const QString folder = line.mid(marker.size()).trimmed();
        // An unusable path does not end the search; a later marker line may still supply one.
        if (!folder.isEmpty() && isSendablePath(folder))
            return folder;
    }
    return std::nullopt;
}

std::optional<int> sentFileCount(QByteArrayView line, QByteArrayView marker)
{
    const QByteArrayView trimmed = line.trimmed();
    // Every line starts with an empty marker, so without this check a bare number would pass as a
    // count.
    if (marker.isEmpty() || !trimmed.startsWith(marker))
        return std::nullopt;
    bool ok = false;
    // With the marker "VK", "VK 12" gives 12, but "VK_FAILED 3" leaves "_FAILED 3", which is no
    // number.
    const int count = trimmed.sliced(marker.size()).trimmed().toInt(&ok);
    if (!ok || count < 1)
        return std::nullopt;
    return count;
}

bool isSendablePath(const QString& path)
{
    // U+2028 and U+2029 break lines but are not in the control category, so they are named
    // separately. An empty path passes.
    return std::none_of(path.begin(), path.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
    });
}

bool isUsableRemoteName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c.category() == QChar::Other_Control || c == QChar(0x2028)
            || c == QChar(0x2029);
    });
}

namespace {

const QSet<QString>& skippedFolders()
{
    // Matched by exact name at every depth; a match drops the folder with all that is below it.
    static const QSet<QString> names{
        QStringLiteral(".git"),      QStringLiteral("node_modules"),    QStringLiteral(".next"),
        QStringLiteral(".vercel"),   QStringLiteral("__pycache__"),     QStringLiteral(".svn"),
        QStringLiteral(".hg"),       QStringLiteral(".DS_Store"),       QStringLiteral("Thumbs.db"),
        QStringLiteral(".Spotlight-V100"), QStringLiteral(".Trashes"),  QStringLiteral(".fseventsd"),
    };
    return names;
}

const QSet<QString>& skippedFiles()
{
    static const QSet<QString> names{
        QStringLiteral(".DS_Store"), QStringLiteral("Thumbs.db"),  QStringLiteral(".env"),
        QStringLiteral(".env.local"), QStringLiteral(".env.production"), QStringLiteral(".gitignore"),
        QStringLiteral(".gitattributes"),
    };
    return names;
}

void walk(const QString& folder, const QString& prefix, QList<DeployFile>& files)
{
    // Hidden items are not listed; links are neither entered nor uploaded.
    const QFileInfoList items = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& item : items) {
        const QString name = item.fileName();
        if (item.isSymLink())
            continue;
        if (item.isDir()) {
            // The prefix is empty or ends in "/", so "css/" and "main.css" join to "css/main.css".
            if (!skippedFolders().contains(name))
                walk(item.filePath(), prefix + name + QLatin1Char('/'), files);
            continue;
        }
        if (!item.isFile() || skippedFiles().contains(name) || name.startsWith(QLatin1Char('.')))
            continue;
        files.append(DeployFile{prefix + name, item.absoluteFilePath()});
    }
}

} // namespace

std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath)
{
    const QString root = QFileInfo(projectFolder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    if (subPath.isEmpty())
        return root;
    if (!isContainedRelativePath(subPath))
        return std::nullopt;
    // Links are resolved before the comparison below, which therefore judges the real place and
    // not the spelling of the path.
    const QString target = QFileInfo(QDir(root).filePath(subPath)).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    // The added "/" keeps "/a/site-old" from counting as inside "/a/site". The root "/" already
    // ends in one.
    if (target != root && !target.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')))
        return std::nullopt;
    return target;
}

QList<DeployFile> scanFiles(const QString& folder)
{
    const QFileInfo root(folder);
    // QDir lists an unreadable folder as empty, which would look like a project with nothing to
    // publish.
    if (folder.isEmpty() || !root.isDir() || !root.isReadable() || !QDir(folder).isReadable())
        throw FTPError::scanFailed(QStringLiteral("Could not read project folder."));
    QList<DeployFile> files;
    walk(root.absoluteFilePath(), QString(), files);
    return files;
}

} // namespace FTPService
