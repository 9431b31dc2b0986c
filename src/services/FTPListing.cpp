#include "services/FTPListing.h"

#include "services/FTPError.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace FTPService {

QList<RemoteEntry> parseListing(const QString& text)
{
    static const QStringList noise{QStringLiteral("spawn "),       QStringLiteral("sftp>"),
                                   QStringLiteral("connected to"), QStringLiteral("total "),
                                   QStringLiteral("remote working directory:"), QStringLiteral("changing to:")};
    static const QString types = QStringLiteral("d-lcbps");
    static const QString modeCharacters = QStringLiteral("drwx-lsStT");

    QList<RemoteEntry> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        if (std::any_of(noise.begin(), noise.end(), [&](const QString& p) { return lower.startsWith(p); })
            || lower.contains(QStringLiteral("password")))
            continue;
        if (!types.contains(line[0]))
            continue;

        // Eight blank-separated fields, then the rest of the line as the name.
        QStringList fields;
        qsizetype pos = 0;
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
            continue;
        const QString name = line.mid(pos + 1); // after the blank that ended the eighth field
        const QString& mode = fields[0];
        if (mode.size() < 10
            || !std::all_of(mode.begin(), mode.end(), [&](QChar c) { return modeCharacters.contains(c); }))
            continue;
        if (name == QStringLiteral(".") || name == QStringLiteral(".."))
            continue;
        entries.append(RemoteEntry{name, mode[0] == QLatin1Char('d')});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const RemoteEntry& a, const RemoteEntry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

namespace {

const QSet<QString>& skippedFolders()
{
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

QList<DeployFile> scanFiles(const QString& folder)
{
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir() || !root.isReadable() || !QDir(folder).isReadable())
        throw FTPError::scanFailed(QStringLiteral("Could not read project folder."));
    QList<DeployFile> files;
    walk(root.absoluteFilePath(), QString(), files);
    return files;
}

} // namespace FTPService
