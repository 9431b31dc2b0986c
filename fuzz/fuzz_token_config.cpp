// What every run of git takes from the repository's settings (git's `config --show-scope -z` listing), and
// the credential step's request. Git itself says how it reads the settings a run is given.
#include "FuzzSupport.h"
#include "git/CredentialChannel.h"
#include "git/GitRepoSettings.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// A repository to ask git in, without any settings of a person or the system.
QString scratchRepository()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        QProcess git;
        git.start(QStringLiteral("/usr/bin/git"), {QStringLiteral("init"), QStringLiteral("-q"), folder.path()});
        return git.waitForFinished() && git.exitCode() == 0;
    }();
    Fuzz::require(made);
    return folder.path();
}

// The settings git reads from the environment `overrides` make, as key and value, in order.
QList<GitService::ConfigOverride> readByGit(const QList<GitService::ConfigOverride>& overrides)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    const GitService::Environment added = GitService::configEnvironment(overrides);
    for (auto it = added.begin(); it != added.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess git;
    git.setProcessEnvironment(environment);
    git.setWorkingDirectory(scratchRepository());
    git.start(QStringLiteral("/usr/bin/git"), {QStringLiteral("config"), QStringLiteral("--list"),
                                                QStringLiteral("--show-scope"), QStringLiteral("-z")});
    Fuzz::require(git.waitForFinished(30000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0);
    QList<GitService::ConfigOverride> read;
    const QList<QByteArray> fields = git.readAllStandardOutput().split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i] != "command")
            continue;
        const qsizetype newline = fields[i + 1].indexOf('\n');
        Fuzz::require(newline > 0);
        read.append({QString::fromUtf8(fields[i + 1].left(newline)), QString::fromUtf8(fields[i + 1].mid(newline + 1))});
    }
    return read;
}

} // namespace

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray listing = Fuzz::bytes(data, size);
    const QString address = QStringLiteral("https://h.example:1/r.git");
    const GitService::SettingsGuard guard = GitService::guardSettings(listing, address);
    if (guard.refusal.isEmpty()) {
        // Every key of the repository is plain data, a rewrite of other addresses, or switched off: git rewrites
        // an address that starts with the rewrite's value, whatever the value, the empty one included.
        const QList<QByteArray> fields = listing.split('\0');
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            if (fields[i] != "local" && fields[i] != "worktree")
                continue;
            const qsizetype newline = fields[i + 1].indexOf('\n');
            const QString key = QString::fromUtf8(newline < 0 ? fields[i + 1] : fields[i + 1].left(newline));
            const QString value = newline < 0 ? QStringLiteral("true") : QString::fromUtf8(fields[i + 1].mid(newline + 1));
            const bool switchedOff = std::any_of(guard.overrides.begin(), guard.overrides.end(),
                                                 [&key](const auto& override) { return override.first == key; });
            const bool rewrite = key.startsWith(QLatin1String("url."))
                && (key.endsWith(QLatin1String(".insteadof")) || key.endsWith(QLatin1String(".pushinsteadof")));
            Fuzz::require(!rewrite || !address.startsWith(value));
            Fuzz::require(switchedOff || rewrite || GitService::isPlainDataKey(key));
        }
        // Git reads each override as the key and value it was given, whatever characters they hold.
        if (!guard.overrides.isEmpty())
            Fuzz::require(readByGit(guard.overrides) == guard.overrides);
    }

    // The token goes out only for the host and over https, on lines of its own.
    const GitService::CredentialChannel::Answer answer{QStringLiteral("h.example"), QStringLiteral("x-access-token"),
                                                       QStringLiteral("secret")};
    const QByteArray reply = GitService::CredentialChannel::reply(listing, "n0", answer);
    if (!reply.isEmpty()) {
        Fuzz::require(listing.contains("nonce=n0") && listing.contains("protocol=https"));
        Fuzz::require(reply.endsWith("password=secret\n"));
    }
    return 0;
}
