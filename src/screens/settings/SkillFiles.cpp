#include "screens/settings/SkillFiles.h"

#include "platform/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SkillFiles {
namespace {
const QString kBundled = QStringLiteral(":/vimbokelve/settings/vimbokelve-skill.md");

// The most read of an installed skill file: far more than the skill's own text.
constexpr qint64 kMaxSkillBytes = 1024 * 1024;

// A plain file's bytes, at most kMaxSkillBytes of them: never through a link (`followLink` false), never blocking
// on a FIFO or a device. Nothing when it is no plain file, can't be read, or is larger.
std::optional<QByteArray> readPlainFile(const QString& path, bool followLink)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxSkillBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxSkillBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxSkillBytes)
        return std::nullopt;
    return bytes;
}

std::optional<QString> readUtf8(const QString& path)
{
    QByteArray bytes;
    if (path.startsWith(u':')) { // the compiled-in text
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        bytes = file.readAll();
    } else if (const std::optional<QByteArray> read = readPlainFile(path, true)) {
        bytes = *read;
    } else {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Writes `bytes` to a new file `path` (never an existing name, never through a link): false when the name is
// taken (`taken` set) or the write fails, which leaves nothing behind.
bool writeNewFile(const QString& path, const QByteArray& bytes, bool* taken = nullptr)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (taken)
            *taken = errno == EEXIST;
        return false;
    }
    qsizetype offset = 0;
    bool ok = true;
    while (ok && offset < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        offset += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// Replaces the entry `path` (a file or a link, never what a link points to) with a complete new file.
bool replaceAtomically(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    if (!writeNewFile(temporary, bytes))
        return false;
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    return true;
}

// Keeps the entry at `path` under the first free backup name (SKILL.md.bak, SKILL.md.bak2, …) without copying
// it: a second name for the same file, or for the same link. Returns that name; empty when none could be made.
QString keepAsBackup(const QString& path, const QString& firstBackup)
{
    for (int number = 1; number < 1000; ++number) {
        const QString backup = number == 1 ? firstBackup : firstBackup + QString::number(number);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0)
            return backup;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

const char* const kBody = R"(# VimboKelve Skill for Claude Code

The user uses **VimboKelve**, a desktop app that makes Git version control friendly and accessible. It wraps Git in plain English so that non-developers can save, organise and protect their projects without learning Git commands.

## Your Role

You are a coding partner who brings VimboKelve naturally into the work: suggest saving at the right moments, speak the user's language, and help them build good version control habits without it feeling like a chore.

## Terminology

VimboKelve has three naming levels. Match whichever the user is currently using:

| Vimbo (beginner) | Both (learning) | Git (graduated) |
|---|---|---|
| Kelve it | Kelve it (commit) | Commit |
| What changed? | What changed? (diff) | View diff |
| Share | Share (push) | Push |
| Get latest | Get latest (pull) | Pull |
| Try an idea | Try an idea (branch) | Create branch |
| Keep the idea | Keep (merge) | Merge |
| Toss the idea | Toss (delete branch) | Delete branch |
| Go back | Go back (revert) | Revert |
| Timeline | Timeline (log) | Commit log |
| Set aside | Set aside (stash) | Stash |
| Suggested changes | Suggested changes (PRs) | Pull requests |

**How to detect the level:** check whether `.vimbokelve.json` exists in the project root. If it does, the user is using VimboKelve; start with Vimbo terms. If the user uses Git terms naturally, match their level.

## When to Suggest Kelving

Suggest kelving at these natural moments:
- After completing a feature or fixing a bug
- Before making risky changes
- After changing 5+ files without kelving
- Before switching tasks
- At the end of a session

Keep it casual: "Good stopping point! Want to kelve this?" Not naggy.

## URL Scheme

You can trigger VimboKelve directly:
```bash
xdg-open "vimbokelve://kelve/PROJECT_NAME"    # Open kelve sheet
xdg-open "vimbokelve://open/PROJECT_NAME"     # Open project
xdg-open "vimbokelve://dashboard"             # Go to dashboard
```

## New Projects Without Version Control

When a project has neither a `.git` folder nor a `.vimbokelve.json` file, suggest after a natural break:
"It looks like there's no version tracking set up yet. Want to use VimboKelve to keep your work safe?"
Only suggest once per project.

## What NOT to Do

- Don't run Git commands directly. VimboKelve is their Git interface.
- Don't overwhelm with suggestions. One per breakpoint.
- Don't explain Git internals unless asked.
- Don't suggest kelving after tiny changes.)";
}

QString skillFolder(const QString& home)
{
    return home + QStringLiteral("/.claude/skills/vimbokelve");
}

QString skillFile(const QString& home)
{
    return skillFolder(home) + QStringLiteral("/SKILL.md");
}

QString backupFile(const QString& home)
{
    return skillFolder(home) + QStringLiteral("/SKILL.md.bak");
}

QString legacyFile(const QString& home)
{
    return home + QStringLiteral("/.claude/vimbokelve-skill.md");
}

std::optional<QString> versionIn(const QString& text)
{
    const QString marker = QString::fromLatin1(versionMarker);
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    qsizetype end = start + marker.size();
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == u' ' || c == u'\t' || c == u'-' || c == u'\n' || c == u'\r' || c == u'<')
            break;
        ++end;
    }
    const QString version = text.mid(start + marker.size(), end - start - marker.size());
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

std::optional<QString> readVersion(const QString& path)
{
    const std::optional<QString> text = readUtf8(path);
    return text ? versionIn(*text) : std::nullopt;
}

QString frontMatter()
{
    return QStringLiteral(
        "---\n"
        "name: vimbokelve\n"
        "description: \"VimboKelve integration for version control in plain English. Use this skill whenever the "
        "user works on any project, especially when a .vimbokelve.json file exists in the project root. Trigger when "
        "the user mentions saving work, version control, snapshots, backing up, kelving, committing, pushing, "
        "pulling, branches or any Git-related activity. Also trigger when suggesting to save progress after "
        "completing features, before risky changes or at the end of a session. Even when the user does not name "
        "VimboKelve, use this skill for all version control interactions, so that friendly, non-technical language "
        "is used instead of raw Git terminology.\"\n"
        "version: 1.1.0\n"
        "category: workflow\n"
        "tags: [git, version-control, vimbokelve, kelving, backup, collaboration]\n"
        "---\n");
}

QString builtInDocument()
{
    return frontMatter() + QString::fromUtf8(kBody);
}

QString installText()
{
    const std::optional<QString> bundled = readUtf8(kBundled);
    return bundled ? frontMatter() + *bundled : builtInDocument();
}

std::optional<QString> bundledVersion()
{
    if (!QFileInfo::exists(kBundled))
        return QStringLiteral("1.0.0");
    return readVersion(kBundled);
}

State check(const QString& home)
{
    const bool skill = QFileInfo::exists(skillFile(home));
    const bool legacy = QFileInfo::exists(legacyFile(home));
    State state;
    state.installed = skill || legacy;
    if (!state.installed)
        return state;
    if (!skill) {
        state.updateAvailable = true;
        return state;
    }
    const std::optional<QString> installed = readVersion(skillFile(home));
    const std::optional<QString> bundled = bundledVersion();
    if (installed && bundled) {
        const std::optional<int> order = UpdateChecker::compareVersions(*bundled, *installed);
        state.updateAvailable = order && *order > 0;
    }
    return state;
}

InstallResult install(const QString& home)
{
    InstallResult result;
    const QString text = installText();
    const QString folder = skillFolder(home);
    const QString target = skillFile(home);
    const QString failure = QStringLiteral("The skill couldn’t be installed because "
                                           "~/.claude/skills/vimbokelve can’t be written. Nothing was changed.");
    if (!QDir().mkpath(folder)) {
        result.error = failure;
        return result;
    }
    struct stat entry {};
    if (::lstat(QFile::encodeName(target).constData(), &entry) == 0) {
        // Anything but this very text (a file edited by hand, a link, something too large to read) is kept under
        // a backup name of its own before it is replaced; an earlier backup is never overwritten.
        if (readPlainFile(target, false) != std::optional<QByteArray>(text.toUtf8())) {
            result.backupPath = keepAsBackup(target, backupFile(home));
            if (result.backupPath.isEmpty()) {
                result.error = failure;
                return result;
            }
            result.backedUp = true;
        }
    }
    if (!replaceAtomically(target, text.toUtf8())) {
        if (result.backedUp)
            ::unlink(QFile::encodeName(result.backupPath).constData()); // the old file is still in its place
        result.backedUp = false;
        result.backupPath.clear();
        result.error = failure;
        return result;
    }
    QFile::remove(legacyFile(home)); // a failure leaves the old file, which no longer counts once this one exists
    result.ok = true;
    return result;
}

}
