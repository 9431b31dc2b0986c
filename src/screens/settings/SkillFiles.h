#pragma once
#include <QString>
#include <optional>

// The skill file that teaches an AI coding tool this application's words and links: its places under the home
// folder, its version marker, the text this build carries and its installation.
namespace SkillFiles {

inline constexpr const char* versionMarker = "vimbokelve-skill-version: ";

QString skillFolder(const QString& home);
QString skillFile(const QString& home);  // <folder>/SKILL.md
QString backupFile(const QString& home); // <folder>/SKILL.md.bak; later backups SKILL.md.bak2, SKILL.md.bak3, …
QString legacyFile(const QString& home); // .claude/vimbokelve-skill.md

// The text after the first marker, up to a blank, a tab, "-", line break or "<"; nothing when absent or empty.
std::optional<QString> versionIn(const QString& text);
// The version of the file at `path`; nothing when it is no plain file of at most 1 MiB, cannot be read as UTF-8
// or carries none.
std::optional<QString> readVersion(const QString& path);

// The front matter the installer puts before the bundled text.
QString frontMatter();
// The document written when the build carries no bundled text: the front matter and a body without a marker.
QString builtInDocument();
// What an install writes: the front matter and the compiled-in text, else the built-in document.
QString installText();
// This build's version: that of the compiled-in text ("1.0.0" without one).
std::optional<QString> bundledVersion();

struct State {
    bool installed = false;
    bool updateAvailable = false;
    bool operator==(const State&) const = default;
};
// Installed when the skill file or the legacy file exists. An update is offered for a legacy file alone, and
// when this build's version is higher than the installed one (dotted numbers).
State check(const QString& home);

struct InstallResult {
    bool ok = false;
    bool backedUp = false; // a differing skill file was kept under backupPath
    QString backupPath;    // the first free of SKILL.md.bak, SKILL.md.bak2, …
    QString error;         // one sentence when not ok
};
// Writes the skill file atomically in place of the old one, never through a link, keeping an old entry that
// differs under the first free backup name (never over an earlier backup); the legacy file is removed only after
// the new file is in place.
InstallResult install(const QString& home);

}
