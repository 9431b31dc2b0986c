/*
 * Finds out whether git can name an author and a committer in a folder, and supplies "-c" options
 * for what it lacks. makesCommitOrTag judges from the arguments whether a run needs an identity;
 * commitIdentityOptions asks git itself and remembers the answer for the folder together with a
 * fingerprint of the settings it rests on. The remembered answers and the fallback address last as
 * long as the process and have no lock, so calls have to stay on one thread.
 */
#include "git/GitIdentity.h"

#include "git/GitError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GitService {

namespace {

// Returned by reference, so the same function serves to read and to set the value.
QString& fallbackEmailSetting()
{
    static QString email;
    return email;
}

QString loginName()
{
    // USER may be unset in a process that no login shell started; the user database is asked then,
    // and it may have no entry either.
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty()) {
        if (const passwd* entry = getpwuid(getuid()))
            login = QString::fromLocal8Bit(entry->pw_name);
    }
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // Blanks, angle brackets and the like would break the address built from this: "dev user"
    // becomes "devuser". A name with nothing left becomes "user", so the result is never empty.
    login.remove(unsafe);
    return login.isEmpty() ? QStringLiteral("user") : login;
}

bool hasAny(const QStringList& arguments, std::initializer_list<QLatin1String> options)
{
    for (const QString& argument : arguments) {
        for (const QLatin1String option : options) {
            // A long option also counts with its value attached, so "--message" matches
            // "--message=text" but not "--messages". A short one has to be the entire argument.
            if (argument == option || (option.startsWith(QLatin1String("--")) && argument.startsWith(option + u'=')))
                return true;
        }
    }
    return false;
}

// Whether git forms both the author's and the committer's identity with `options`, refusing a guessed one as
// a commit does.
QCoro::Task<bool> identityComplete(QStringList options, QString folder, std::optional<Environment> environment)
{
    // Both are asked because they can be set apart, for example by GIT_AUTHOR_NAME alone.
    for (const char* variable : {"GIT_COMMITTER_IDENT", "GIT_AUTHOR_IDENT"}) {
        try {
            // The options go before "var" because "-c" belongs to git itself, not to the command.
            co_await runGitBytes(options + QStringList{QStringLiteral("var"), QString::fromLatin1(variable)}, folder,
                                 30.0, environment);
        } catch (const GitError&) {
            co_return false;
        }
    }
    co_return true;
}

// What git's judgement of the identity in `folder` rests on besides the folder itself: the settings files it reads
// (each by its change time, size and inode), the variables it takes and the fallbacks given.
QByteArray identitySources(const QString& folder)
{
    QByteArray sources;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    QStringList names = process.keys();
    // Sorted so that the same variables give the same bytes whatever order they are listed in.
    names.sort();
    for (const QString& name : std::as_const(names)) {
        if (name.startsWith(QLatin1String("GIT_")) || name == QLatin1String("HOME")
            || name == QLatin1String("XDG_CONFIG_HOME") || name == QLatin1String("EMAIL")
            || name == QLatin1String("USER"))
            sources += name.toUtf8() + '=' + process.value(name).toUtf8() + '\0';
    }
    const QString home = process.value(QStringLiteral("HOME"));
    const QString xdg = process.value(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // (A linked work tree's ".git" file, but not git's folder, which changes with every commit.)
    const QString dotGit = folder + QStringLiteral("/.git");
    const QStringList files{QFileInfo(dotGit).isFile() ? dotGit : QString(), dotGit + QStringLiteral("/config"),
                            dotGit + QStringLiteral("/config.worktree"), home + QStringLiteral("/.gitconfig"),
                            xdg + QStringLiteral("/git/config"), QStringLiteral("/etc/gitconfig"),
                            process.value(QStringLiteral("GIT_CONFIG_GLOBAL"))};
    for (const QString& file : files) {
        struct stat info {};
        // A file that isn't there leaves a mark too, so creating it later changes the fingerprint.
        if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &info) != 0) {
            sources += "-\0";
            continue;
        }
        // An edit in place shows in the times or the size, and a file replaced by renaming another
        // over it shows in the inode.
        sources += QByteArray::number(qint64(info.st_ino)) + ':' + QByteArray::number(qint64(info.st_size)) + ':'
            + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec))
            + ':' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
            + QByteArray::number(qint64(info.st_ctim.tv_nsec)) + '\0';
    }
    // The remembered options may contain this address, so a new one has to make them outdated.
    sources += fallbackEmailSetting().toUtf8();
    return sources;
}

// The options found for each folder, with what they were found on.
struct KnownIdentity {
    // The fingerprint from identitySources when git was asked; the options hold as long as a fresh
    // one equals it.
    QByteArray sources;
    QStringList options;
};

QHash<QString, KnownIdentity>& knownIdentities()
{
    static QHash<QString, KnownIdentity> known;
    return known;
}

QCoro::Task<QStringList> findIdentityOptions(QString folder, std::optional<Environment> environment)
{
    if (co_await identityComplete({}, folder, environment))
        co_return QStringList{};
    // Only what git lacks is given: an address or a name the person set is kept.
    const QStringList email{QStringLiteral("-c"), QStringLiteral("user.email=") + fallbackCommitEmail()};
    const QStringList name{QStringLiteral("-c"), QStringLiteral("user.name=") + fallbackCommitName()};
    // "-c" overrides the settings files, so each fallback is first tried alone. With a name set
    // but no address, this try succeeds and the name stays; with only the name missing it fails
    // and the next one succeeds; with neither, both fail and both are given.
    if (co_await identityComplete(email, folder, environment))
        co_return email;
    if (co_await identityComplete(name, folder, environment))
        co_return name;
    co_return name + email;
}

} // namespace

bool makesCommitOrTag(const QStringList& arguments)
{
    qsizetype index = 0;
    // Skips the options of git itself to reach the command. "-c" and "-C" take the next argument
    // as their value, so for "-c a=b commit" the index goes from 0 to 2.
    while (index < arguments.size() && arguments[index].startsWith(u'-'))
        index += arguments[index] == QLatin1String("-c") || arguments[index] == QLatin1String("-C") ? 2 : 1;
    if (index >= arguments.size())
        return false;
    const QString command = arguments[index];
    const QStringList rest = arguments.mid(index + 1);
    const QLatin1String stops[] = {QLatin1String("--abort"), QLatin1String("--quit"), QLatin1String("--skip")};
    if (command == QLatin1String("commit") || command == QLatin1String("commit-tree"))
        return true;
    // "--continue" isn't among the exceptions, because it commits the resolved state.
    if (command == QLatin1String("revert") || command == QLatin1String("cherry-pick")
        || command == QLatin1String("rebase") || command == QLatin1String("am"))
        return !hasAny(rest, {stops[0], stops[1], stops[2]});
    // "--ff-only" just moves the branch to an existing commit, so no identity is needed.
    if (command == QLatin1String("merge"))
        return !hasAny(rest, {stops[0], stops[1], QLatin1String("--ff-only")});
    if (command == QLatin1String("pull"))
        return !hasAny(rest, {QLatin1String("--ff-only")});
    // A plain tag is only a name for a commit. These options make a tag object, which records who
    // made it.
    if (command == QLatin1String("tag"))
        return hasAny(rest, {QLatin1String("-a"), QLatin1String("--annotate"), QLatin1String("-s"),
                             QLatin1String("--sign"), QLatin1String("-u"), QLatin1String("--local-user"),
                             QLatin1String("-m"), QLatin1String("--message"), QLatin1String("-F"),
                             QLatin1String("--file")});
    if (command == QLatin1String("stash")) {
        // A bare "git stash" has no action and means "push", as does one that starts with an
        // option. Work put aside is stored as commits; "list" or "drop" makes none.
        const QString action = rest.value(0);
        return action.isEmpty() || action.startsWith(u'-') || action == QLatin1String("push")
            || action == QLatin1String("save") || action == QLatin1String("create");
    }
    // Notes are kept as commits on a ref of their own, so changing them needs an identity. A bare
    // "git notes" only lists.
    if (command == QLatin1String("notes"))
        return !rest.isEmpty() && rest[0] != QLatin1String("list") && rest[0] != QLatin1String("show")
            && rest[0] != QLatin1String("get-ref");
    return false;
}

void setFallbackCommitEmail(const QString& email)
{
    fallbackEmailSetting() = email.trimmed();
}

QString fallbackCommitEmail()
{
    // The setting is checked when read, not when set: an empty text or one like "a b@host" falls
    // through to the default. Angle brackets are excluded because git encloses the address in
    // them.
    static const QRegularExpression plain(QStringLiteral("^[^\\s<>]+@[^\\s<>]+$"));
    const QString configured = fallbackEmailSetting();
    if (plain.match(configured).hasMatch())
        return configured;
    return loginName() + QStringLiteral("@localhost");
}

QString fallbackCommitName()
{
    return loginName();
}

QCoro::Task<QStringList> commitIdentityOptions(QString folder, std::optional<Environment> environment)
{
    // A run with an environment of its own asks git each time; otherwise what git said for the folder holds until
    // a settings file, a variable or the fallback changes.
    if (environment)
        co_return co_await findIdentityOptions(folder, environment);
    // Taken before git is asked: if a settings file changes meanwhile, the stored fingerprint is
    // already outdated and the next call asks again.
    const QByteArray sources = identitySources(folder);
    if (const auto known = knownIdentities().constFind(folder);
        known != knownIdentities().cend() && known->sources == sources)
        co_return known->options;
    // The iterator isn't used past this point: while this waits, another call may insert into the
    // hash and make it invalid.
    const QStringList options = co_await findIdentityOptions(folder, std::nullopt);
    knownIdentities().insert(folder, {sources, options});
    co_return options;
}

} // namespace GitService
