// git's listings read around the steps that move the folder, and the suggestions made from listings: hashes,
// index entries, object types, tree records, changed paths, snapshot messages and version names. The input is
// the paths asked about (one a line), a 0x1f byte, then git's answer.
#include "FuzzSupport.h"
#include "git/GitChecks.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitSnapshot.h"
#include "git/GitStatus.h"
#include "git/GitSuggestions.h"

#include <QSet>

// Splits the input into paths and an answer, then gives that one answer to parsers of quite
// different formats, so each also meets text meant for another. No call is wrapped in tolerate: a
// parser has to cope with malformed text without throwing.
VK_FUZZ_INITIALIZE

namespace {

// A path may go without an answer, but an answer for a path that was not asked about is a failure.
void requireAsked(const QMap<QString, QString>& answers, const QStringList& paths)
{
    for (auto it = answers.begin(); it != answers.end(); ++it)
        Fuzz::require(paths.contains(it.key()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const qsizetype cut = bytes.indexOf('\x1f');
    // Without a 0x1f byte the list holds one empty path and the whole input is the answer.
    const QStringList paths = QString::fromUtf8(cut < 0 ? QByteArray() : bytes.left(cut)).split(u'\n');
    const QByteArray answer = cut < 0 ? bytes : bytes.mid(cut + 1);
    const QString text = QString::fromUtf8(answer);

    const QMap<QString, QString> hashes = GitService::parseHashes(paths, answer);
    requireAsked(hashes, paths);
    for (const QString& hash : hashes)
        Fuzz::require(GitService::isValidCommitHash(hash));
    const QMap<QString, QString> entries = GitService::parseIndex(paths, answer);
    requireAsked(entries, paths);
    for (const QString& entry : entries)
        Fuzz::require(entry.count(u' ') >= 1);
    const QMap<QString, QString> blobs = GitService::parseBatch(paths, answer);
    requireAsked(blobs, paths);
    for (const QString& blob : blobs)
        Fuzz::require(!blob.contains(u' ') && !blob.contains(u'\n'));

    // A record must parse exactly when it has a tab. For "x\ty\tz" the check accepts "z" or "y\tz"
    // as the path, but no tab in the blob.
    for (const QString& record : text.split(QChar(0), Qt::SkipEmptyParts)) {
        const std::optional<GitService::TreeRecord> entry = GitService::parseTreeRecord(record);
        Fuzz::require(entry.has_value() == record.contains(u'\t'));
        if (entry)
            Fuzz::require(record.endsWith(u'\t' + entry->path) && !entry->blob.contains(u'\t'));
    }

    // Nested paths are also compared with a slash added, so excluding "lib/" must keep out "lib"
    // too.
    const QSet<QString> excluded(paths.begin(), paths.end());
    for (const QString& path : GitService::parseIndexListing(text.toUtf8(), excluded).nested)
        Fuzz::require(!path.isEmpty() && !path.contains(QChar(0)) && !excluded.contains(path)
                      && !excluded.contains(path + u'/'));

    // Both suggestions must hold even when the text yields no changed files or no version tags.
    Fuzz::require(!GitService::suggestedSnapshotMessage(GitService::parsePorcelainStatus(text).changedFiles).isEmpty());
    Fuzz::require(GitService::suggestedNextVersion(GitService::parseVersionTags(text)).startsWith(u'v'));
    return 0;
}
