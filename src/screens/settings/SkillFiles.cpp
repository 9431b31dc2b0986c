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
#include <utility>

namespace SkillFiles {
namespace {
const QString kBundled = QStringLiteral(":/vimbokelve/settings/vimbokelve-skill.md");

// The most read of an installed skill file: far more than the skill's own text.
constexpr qint64 kMaxSkillBytes = 1024 * 1024;

// The bytes of the plain file `name` in the open `folder` (or a path, with AT_FDCWD), at most kMaxSkillBytes of
// them: never through a link (`followLink` false), never blocking on a FIFO or a device. Nothing when it is no
// plain file, can't be read, or is larger.
std::optional<QByteArray> readPlainFile(int folder, const QString& name, bool followLink)
{
    const int fd = ::openat(folder, QFile::encodeName(name).constData(),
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
    } else if (const std::optional<QByteArray> read = readPlainFile(AT_FDCWD, path, true)) {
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

// Writes `bytes` to a new file `name` in `folder` (never an existing name, never through a link): false when the
// write fails, which leaves nothing behind.
bool writeNewFile(int folder, const QByteArray& name, const QByteArray& bytes)
{
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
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
        ::unlinkat(folder, name.constData(), 0);
    return ok;
}

// Replaces the entry `name` in `folder` (a file or a link, never what a link points to) with a complete new file.
bool replaceAtomically(int folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray temporary = name + ".new-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    if (!writeNewFile(folder, temporary, bytes))
        return false;
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        ::unlinkat(folder, temporary.constData(), 0);
        return false;
    }
    return true;
}

// Keeps the entry `name` of `folder` under the first free backup name (SKILL.md.bak, SKILL.md.bak2, …) without
// copying it: a second name for the same file, or for the same link. Returns that name; empty when none could be
// made.
QByteArray keepAsBackup(int folder, const QByteArray& name)
{
    for (int number = 1; number < 1000; ++number) {
        const QByteArray backup = name + ".bak" + (number == 1 ? QByteArray() : QByteArray::number(number));
        if (::linkat(folder, name.constData(), folder, backup.constData(), 0) == 0)
            return backup;
        if (errno != EEXIST)
            return QByteArray();
    }
    return QByteArray();
}

// An open folder, closed with its holder.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : m_fd(fd) {}
    FolderHandle(FolderHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct SkillPlaces {
    FolderHandle claude; // ~/.claude
    FolderHandle skill;  // ~/.claude/skills/vimbokelve; not open when missing or refused
    QString refusal;     // why a folder on the way can't be used
};

QString refusedBecause(const QString& shown, const QString& reason)
{
    return QString::fromUtf16(u"The skill couldn’t be installed because %1 %2. Nothing was changed.")
        .arg(shown, reason);
}

// Opens ~/.claude, ~/.claude/skills and ~/.claude/skills/vimbokelve, each inside the one before and never through
// a link: every one must be a real folder of this user's, else the walk stops with a refusal. A missing folder is
// made when `create`; otherwise the walk stops there without one.
SkillPlaces openSkillPlaces(const QString& home, bool create)
{
    SkillPlaces places;
    FolderHandle current(::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QString cantWrite = refusedBecause(QStringLiteral("~/.claude/skills/vimbokelve"),
                                             QStringLiteral("can’t be written"));
    if (!current.isOpen()) {
        places.refusal = cantWrite;
        return places;
    }
    QString shown = QStringLiteral("~");
    for (const char* name : {".claude", "skills", "vimbokelve"}) {
        shown += u'/' + QString::fromLatin1(name);
        struct stat entry {};
        if (::fstatat(current.fd(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                places.refusal = cantWrite;
                return places;
            }
            if (!create)
                return places;
            if (::mkdirat(current.fd(), name, 0755) != 0 && errno != EEXIST) {
                places.refusal = cantWrite;
                return places;
            }
        } else if (S_ISLNK(entry.st_mode)) {
            places.refusal = refusedBecause(shown, QStringLiteral("is a link to another place"));
            return places;
        } else if (!S_ISDIR(entry.st_mode)) {
            places.refusal = refusedBecause(shown, QStringLiteral("isn’t a folder"));
            return places;
        }
        // What is opened is checked again: the entry may have changed since it was looked at.
        FolderHandle next(::openat(current.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!next.isOpen()) {
            places.refusal = errno == ELOOP ? refusedBecause(shown, QStringLiteral("is a link to another place"))
                : errno == ENOTDIR          ? refusedBecause(shown, QStringLiteral("isn’t a folder"))
                                            : cantWrite;
            return places;
        }
        if (::fstat(next.fd(), &opened) != 0 || opened.st_uid != ::geteuid()) {
            places.refusal = refusedBecause(shown, QStringLiteral("belongs to another user"));
            return places;
        }
        if (qstrcmp(name, ".claude") == 0)
            places.claude = FolderHandle(::fcntl(next.fd(), F_DUPFD_CLOEXEC, 0));
        current = std::move(next);
    }
    places.skill = std::move(current);
    return places;
}

constexpr const char* kSkillName = "SKILL.md";
constexpr const char* kLegacyName = "vimbokelve-skill.md";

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
    const SkillPlaces places = openSkillPlaces(home, false);
    struct stat entry {};
    // The skill file as an entry that leads to a file; the legacy file as any entry of that name.
    const bool skill = places.skill.isOpen() && ::fstatat(places.skill.fd(), kSkillName, &entry, 0) == 0;
    const bool legacy = places.claude.isOpen()
        && ::fstatat(places.claude.fd(), kLegacyName, &entry, AT_SYMLINK_NOFOLLOW) == 0;
    State state;
    state.installed = skill || legacy;
    if (!state.installed)
        return state;
    if (!skill) {
        state.updateAvailable = true;
        return state;
    }
    const std::optional<QByteArray> bytes = readPlainFile(places.skill.fd(), QString::fromLatin1(kSkillName), true);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = bytes ? decoder.decode(*bytes) : QString();
    const std::optional<QString> installed = bytes && !decoder.hasError() ? versionIn(text) : std::nullopt;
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
    const QByteArray text = installText().toUtf8();
    const QString failure = QStringLiteral("The skill couldn’t be installed because "
                                           "~/.claude/skills/vimbokelve can’t be written. Nothing was changed.");
    const SkillPlaces places = openSkillPlaces(home, true);
    if (!places.skill.isOpen()) {
        result.error = places.refusal.isEmpty() ? failure : places.refusal;
        return result;
    }
    const int folder = places.skill.fd();
    struct stat entry {};
    if (::fstatat(folder, kSkillName, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        // Anything but this very text (a file edited by hand, a link, something too large to read) is kept under
        // a backup name of its own before it is replaced; an earlier backup is never overwritten.
        if (readPlainFile(folder, QString::fromLatin1(kSkillName), false) != std::optional<QByteArray>(text)) {
            const QByteArray backup = keepAsBackup(folder, kSkillName);
            if (backup.isEmpty()) {
                result.error = failure;
                return result;
            }
            result.backupPath = skillFolder(home) + u'/' + QString::fromLatin1(backup);
            result.backedUp = true;
        }
    }
    if (!replaceAtomically(folder, kSkillName, text)) {
        if (result.backedUp) // the old file is still in its place
            ::unlinkat(folder, QFile::encodeName(QFileInfo(result.backupPath).fileName()).constData(), 0);
        result.backedUp = false;
        result.backupPath.clear();
        result.error = failure;
        return result;
    }
    // A failure leaves the old file, which no longer counts once this one exists.
    ::unlinkat(places.claude.fd(), kLegacyName, 0);
    result.ok = true;
    return result;
}

}
