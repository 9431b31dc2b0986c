/*
 * Gets a folder ready for its first snapshot and answers small questions about its remotes,
 * worktrees and stashes. Setup works on the ignore file first: a missing one is written from the
 * default text, a readable one gets the guardrail patterns it lacks, and an unreadable one stops
 * everything before git runs. The other functions are thin coroutines over runGit that turn its
 * output or its GitError into a plain answer. Nothing is remembered between calls, so each answer
 * comes from the disk or from git at that moment.
 */
#include "git/GitSetup.h"

#include "git/FileSystemError.h"
#include "git/GitError.h"
#include "git/FolderFile.h"
#include "git/GitIgnoreFile.h"
#include "git/GitRunner.h"
#include "git/GitSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace GitService {

const QString& defaultGitignore()
{
    static const QString text = QStringLiteral(
        "# Dependencies\n"
        "node_modules/\n"
        "vendor/\n"
        "__pycache__/\n"
        "Pods/\n"
        "\n"
        "# Environment variables\n"
        ".env\n"
        ".env.*\n"
        "\n"
        "# OS files\n"
        ".DS_Store\n"
        "._*\n"
        "Thumbs.db\n"
        "Desktop.ini\n"
        "\n"
        "# Office temp/lock files\n"
        "~$*\n"
        "\n"
        "# Private keys and credentials \u2014 common guardrails\n"
        "# (not exhaustive, but catches the most common ones)\n"
        "*.pem\n"
        "*.p12\n"
        "*.pfx\n"
        "*.keystore\n"
        "id_rsa*\n"
        "id_ed25519*\n"
        "credentials.json\n"
        "secrets.json\n"
        "service-account*.json\n"
        "*.token\n"
        "\n"
        "# Temp files\n"
        "*.tmp\n"
        "*.swp\n"
        "*.swo\n"
        "\n"
        "# VimboKelve local metadata\n"
        ".vimbokelve.json\n"
        "\n"
        "# AI and tool metadata\n"
        ".omc/\n"
        ".claude/\n"
        "\n"
        "# Build output\n"
        "dist/\n"
        "build/\n"
        ".next/\n"
        ".nuxt/\n"
        ".svelte-kit/\n"
        "\n"
        "# Logs\n"
        "*.log\n"
        "\n"
        "# Cache\n"
        ".cache/\n"
        ".turbo/\n"
        "\n"
        "# IDE settings\n"
        ".vscode/\n"
        ".idea/\n"
        ".cursor/\n"
        "\n"
        "# Xcode / Swift\n"
        "xcuserdata/\n"
        "*.xcuserstate\n"
        "*.xccheckout\n"
        "DerivedData/\n"
        ".swiftpm/\n"
        "*.dSYM.zip\n"
        "\n"
        "# Database\n"
        "*.sqlite\n"
        "\n"
        "# Deploy cache\n"
        ".vercel/\n"
        ".netlify/");
    return text;
}

// Each of these patterns also stands as a line of its own in defaultGitignore(), so a file written
// from that text lacks none of them. Keep the two in step when adding one.
const QStringList& guardrailPatterns()
{
    static const QStringList patterns{
        QStringLiteral(".env.*"),           QStringLiteral("*.pem"),
        QStringLiteral("*.p12"),            QStringLiteral("*.pfx"),
        QStringLiteral("*.keystore"),       QStringLiteral("id_rsa*"),
        QStringLiteral("id_ed25519*"),      QStringLiteral("credentials.json"),
        QStringLiteral("secrets.json"),     QStringLiteral("service-account*.json"),
        QStringLiteral("*.token"),          QStringLiteral("~$*"),
    };
    return patterns;
}

// Looks only at the folder itself: a subfolder of a repository gives false.
bool isRepository(const QString& folder)
{
    const QFileInfo dotGit(QDir(folder).filePath(QStringLiteral(".git")));
    return dotGit.isDir() || dotGit.isFile();
}

QStringList missingGuardrails(const QString& folder)
{
    const IgnoreFile::Contents contents = IgnoreFile::read(folder);
    // Without readable text no pattern can be shown to be present, so the full list counts as
    // missing.
    if (contents.state != IgnoreFile::State::Readable)
        return guardrailPatterns();
    const QStringList lines = IgnoreFile::trimmedLines(contents.text);
    const QSet<QString> present(lines.begin(), lines.end());
    QStringList missing;
    for (const QString& pattern : guardrailPatterns()) {
        if (!present.contains(pattern))
            missing << pattern;
    }
    return missing;
}

bool addSafetyGuardrails(const QString& folder)
{
    const QStringList missing = missingGuardrails(folder);
    if (missing.isEmpty())
        return false;
    // The leading line feed ends a last line that has none, as in the default text, which stops at
    // ".netlify/". Without it the first added line could run on from that pattern.
    QString block = QStringLiteral("\n# Safety guardrails added by VimboKelve\n"
                                   "# Helps keep private files from being shared (not exhaustive)\n");
    for (const QString& pattern : missing)
        block += pattern + u'\n';
    IgnoreFile::append(folder, block);
    return true;
}

QCoro::Task<void> initRepository(QString folder)
{
    co_await runGit({QStringLiteral("init")}, folder);
}

QCoro::Task<void> setUpProject(QString folder)
{
    switch (IgnoreFile::read(folder).state) {
    case IgnoreFile::State::Missing:
        FolderFile::write(IgnoreFile::path(folder), defaultGitignore().toUtf8());
        break;
    case IgnoreFile::State::Readable:
        // The result isn't needed: a file that already holds every pattern is still staged and
        // committed below.
        addSafetyGuardrails(folder);
        break;
    case IgnoreFile::State::Unreadable:
        throw FileSystemError(IgnoreFile::path(folder),
                              QStringLiteral("The file “.gitignore” couldn’t be read, so it was left unchanged."));
    }
    co_await runGit({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".gitignore")}, folder);
    // No path is given, so the commit takes whatever else is already staged along with the ignore
    // file.
    co_await runGit({QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Set up project")}, folder);
}

QCoro::Task<std::optional<QString>> remoteURL(QString name, QString folder)
{
    std::optional<GitError> failure;
    try {
        const QString url = (co_await runGit({QStringLiteral("remote"), QStringLiteral("get-url"),
                                              QStringLiteral("--"), name},
                                             folder))
                                .trimmed();
        if (url.isEmpty())
            co_return std::nullopt;
        co_return url;
    } catch (const GitError& error) {
        // Kept for after the handler, where a missing remote is told from a real failure. The try
        // block either returns or lands here, so the value is set when it is read below.
        failure = error;
    }
    if (failure->kind() == GitError::Kind::CommandFailed && failure->text().contains(QLatin1String("No such remote")))
        co_return std::nullopt;
    throw *failure;
}

QCoro::Task<bool> hasPrunableWorktrees(QString folder)
{
    try {
        const QString listing = co_await runGit({QStringLiteral("worktree"), QStringLiteral("list")}, folder);
        co_return listing.contains(QLatin1String("prunable"));
    } catch (const GitError&) {
        // A listing that fails counts as nothing to prune.
        co_return false;
    }
}

QCoro::Task<void> pruneWorktrees(QString folder)
{
    co_await runGit({QStringLiteral("worktree"), QStringLiteral("prune")}, folder);
}

QCoro::Task<QStringList> stashList(QString folder)
{
    const QString listing = co_await runGit({QStringLiteral("stash"), QStringLiteral("list")}, folder);
    // Empty output gives an empty list, not a list with one empty string.
    co_return listing.split(u'\n', Qt::SkipEmptyParts);
}

QCoro::Task<bool> hasAutoStash(QString folder)
{
    const QStringList entries = co_await stashList(folder);
    // Git lists the newest stash first, so a marked entry beneath a newer unmarked one gives
    // false. The marker is searched for inside the line because git puts its own prefix before the
    // message, as in "stash@{0}: On main: ...".
    co_return !entries.isEmpty() && entries.first().contains(QStringView(kAutoStashMarker));
}

} // namespace GitService
