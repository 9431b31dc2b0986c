#include "git/GitSetup.h"

#include "git/GitIgnoreFile.h"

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

bool isRepository(const QString& folder)
{
    const QFileInfo dotGit(QDir(folder).filePath(QStringLiteral(".git")));
    return dotGit.isDir() || dotGit.isFile();
}

QStringList missingGuardrails(const QString& folder)
{
    const IgnoreFile::Contents contents = IgnoreFile::read(folder);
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
    QString block = QStringLiteral("\n# Safety guardrails added by VimboKelve\n"
                                   "# Helps keep private files from being shared (not exhaustive)\n");
    for (const QString& pattern : missing)
        block += pattern + u'\n';
    IgnoreFile::append(folder, block);
    return true;
}

} // namespace GitService
