#include "git/GitRepoSettings.h"

#include "git/GitError.h"

#include <QHash>
#include <QSet>

namespace GitService {

namespace {

// More overrides than this would not fit a process's environment.
constexpr qsizetype kMaxOverrides = 2000;

bool isRepositoryScope(QByteArrayView scope)
{
    return scope == "local" || scope == "worktree";
}

struct Key {
    QString section;    // lower case
    QString subsection; // as written; may hold dots, "=" and anything but a line break
    QString variable;   // lower case
    bool valid = false;
};

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// A key as git's own parser splits it: section up to the first dot, variable after the last.
Key splitKey(const QString& text)
{
    Key key;
    const qsizetype first = text.indexOf(u'.');
    const qsizetype last = text.lastIndexOf(u'.');
    if (first <= 0 || last == text.size() - 1)
        return key;
    key.section = text.left(first);
    key.variable = text.mid(last + 1);
    if (last > first)
        key.subsection = text.mid(first + 1, last - first - 1);
    for (const QChar c : key.section) {
        if (!isNameCharacter(c) || (c >= u'A' && c <= u'Z'))
            return key;
    }
    if (!key.variable[0].isLetter())
        return key;
    for (const QChar c : key.variable) {
        if (!isNameCharacter(c) || (c >= u'A' && c <= u'Z'))
            return key;
    }
    key.valid = !key.subsection.contains(u'\n') && !key.subsection.contains(QChar(0));
    return key;
}

// A remote name git's own commands make: never an address, which always holds ":".
bool isPlainRemoteName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'-'))
        return false;
    for (const QChar c : name) {
        if (!isNameCharacter(c) && c != u'.' && c != u'_' && c != u'/')
            return false;
    }
    return true;
}

// Keys a run can't switch off: git reads them before any setting of the run (includes, the working tree,
// the repository's extensions), or an extra value adds to what the repository says (a remote's addresses).
bool cannotBeSwitchedOff(const Key& key)
{
    if (key.section == u"include" || key.section == u"includeif")
        return true;
    if (key.section == u"core" && key.subsection.isEmpty() && key.variable == u"worktree")
        return true;
    if (key.section == u"extensions" && key.variable == u"partialclone")
        return true;
    // A promisor remote makes a read fetch what it lacks.
    if (key.section == u"remote" && (key.variable == u"promisor" || key.variable == u"partialclonefilter"))
        return true;
    return key.section == u"remote" && !key.subsection.isEmpty() && !isPlainRemoteName(key.subsection);
}

// What "off" is for a key whose empty value means something else, or makes git stop (a key not listed whose empty
// value git can't read stops the run: see the runner).
QString offValue(const QString& generic)
{
    static const QHash<QString, QString> values{
        {QStringLiteral("core.hookspath"), QStringLiteral("/dev/null")},
        {QStringLiteral("core.sshcommand"), QStringLiteral("ssh")},
        {QStringLiteral("core.alternaterefscommand"), QStringLiteral("true")},
        {QStringLiteral("core.fsmonitor"), QStringLiteral("false")},
        {QStringLiteral("core.abbrev"), QStringLiteral("auto")},
        {QStringLiteral("core.compression"), QStringLiteral("-1")},
        {QStringLiteral("core.loosecompression"), QStringLiteral("1")},
        {QStringLiteral("core.bigfilethreshold"), QStringLiteral("512m")},
        {QStringLiteral("http.sslverify"), QStringLiteral("true")},
        {QStringLiteral("http.sslcainfo"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt")},
        {QStringLiteral("http.proxysslcainfo"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt")},
        {QStringLiteral("http.sslcapath"), QStringLiteral("/etc/ssl/certs")},
        {QStringLiteral("http.postbuffer"), QStringLiteral("1048576")},
        {QStringLiteral("http.maxrequests"), QStringLiteral("5")},
        {QStringLiteral("http.lowspeedlimit"), QStringLiteral("0")},
        {QStringLiteral("http.lowspeedtime"), QStringLiteral("0")},
        {QStringLiteral("pack.compression"), QStringLiteral("-1")},
        {QStringLiteral("pack.window"), QStringLiteral("10")},
        {QStringLiteral("pack.depth"), QStringLiteral("50")},
        {QStringLiteral("pack.threads"), QStringLiteral("0")},
        {QStringLiteral("pack.windowmemory"), QStringLiteral("0")},
        {QStringLiteral("pack.packsizelimit"), QStringLiteral("0")},
        {QStringLiteral("gc.auto"), QStringLiteral("6700")},
        {QStringLiteral("gc.autopacklimit"), QStringLiteral("50")},
        {QStringLiteral("diff.renamelimit"), QStringLiteral("1000")},
        {QStringLiteral("merge.renamelimit"), QStringLiteral("7000")},
        {QStringLiteral("fetch.unpacklimit"), QStringLiteral("100")},
        {QStringLiteral("transfer.unpacklimit"), QStringLiteral("100")},
        {QStringLiteral("submodule.fetchjobs"), QStringLiteral("1")},
        {QStringLiteral("fetch.parallel"), QStringLiteral("1")},
        {QStringLiteral("index.version"), QStringLiteral("2")},
        {QStringLiteral("core.packedgitlimit"), QStringLiteral("32g")},
        {QStringLiteral("core.packedgitwindowsize"), QStringLiteral("1g")},
        {QStringLiteral("core.deltabasecachelimit"), QStringLiteral("96m")},
        {QStringLiteral("core.fsyncmethod"), QStringLiteral("fsync")},
        {QStringLiteral("diff.algorithm"), QStringLiteral("default")},
        {QStringLiteral("diff.submodule"), QStringLiteral("short")},
        {QStringLiteral("push.default"), QStringLiteral("simple")},
        {QStringLiteral("status.showuntrackedfiles"), QStringLiteral("normal")},
        {QStringLiteral("log.date"), QStringLiteral("default")},
        {QStringLiteral("blame.date"), QStringLiteral("default")},
    };
    return values.value(generic);
}

// Lists git clears with an empty value; the person's own entries are given again after it.
bool isResettableList(const QString& generic)
{
    return generic == u"http.curloptresolve" || generic == u"http.extraheader";
}

} // namespace

bool isPlainDataKey(const QString& text)
{
    const Key key = splitKey(text);
    if (!key.valid)
        return false;
    if (key.section == u"core" && key.subsection.isEmpty()) {
        static const QSet<QString> plain{QStringLiteral("repositoryformatversion"), QStringLiteral("filemode"),
                                         QStringLiteral("bare"), QStringLiteral("ignorecase"),
                                         QStringLiteral("symlinks"), QStringLiteral("logallrefupdates")};
        return plain.contains(key.variable);
    }
    if (key.section == u"extensions")
        return key.subsection.isEmpty() && key.variable != u"partialclone";
    if (key.section == u"remote")
        return isPlainRemoteName(key.subsection) && (key.variable == u"url" || key.variable == u"fetch");
    if (key.section == u"branch")
        return !key.subsection.isEmpty()
            && (key.variable == u"remote" || key.variable == u"merge" || key.variable == u"description"
                || key.variable == u"vimbostatus");
    if (key.section == u"user")
        return key.subsection.isEmpty() && (key.variable == u"name" || key.variable == u"email");
    return false;
}

QString personsOwnValue(const QByteArray& listing, const QString& key)
{
    QString value;
    const QList<QByteArray> fields = listing.split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i] != "global" && fields[i] != "system")
            continue;
        const QByteArray& item = fields[i + 1];
        const qsizetype newline = item.indexOf('\n');
        if (QString::fromUtf8(newline < 0 ? item : item.left(newline)) == key)
            value = newline < 0 ? QStringLiteral("true") : QString::fromUtf8(item.mid(newline + 1));
    }
    return value;
}

QString refusedSettingSentence(const QString& key)
{
    return QString::fromUtf16(u"VimboKelve stopped because this project’s own settings hold “%1”, which it can’t "
                              u"switch off.")
        .arg(key);
}

QString tooManySettingsSentence(const QString& key)
{
    return QString::fromUtf16(u"VimboKelve stopped because this project’s own settings hold more than 2,000 "
                              u"settings it would have to switch off, starting with “%1”.")
        .arg(key);
}

SettingsGuard guardSettings(const QByteArray& listing, const QString& address)
{
    struct Entry {
        QString key;
        QString value;
    };
    QList<Entry> repository;
    QHash<QString, QStringList> own; // the person's values, by key
    const QList<QByteArray> fields = listing.split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QByteArray& item = fields[i + 1];
        const qsizetype newline = item.indexOf('\n');
        // A key without a value ("[core] bare") is true.
        Entry entry{QString::fromUtf8(newline < 0 ? item : item.left(newline)),
                    newline < 0 ? QStringLiteral("true") : QString::fromUtf8(item.mid(newline + 1))};
        if (isRepositoryScope(fields[i]))
            repository.append(std::move(entry));
        else if (fields[i] != "command") // what the run itself is given is neither
            own[entry.key].append(entry.value);
    }

    // The addresses git would rewrite: the run's, and those of the repository's remotes (which a read of a
    // remote's address shows rewritten).
    QStringList addresses;
    if (!address.isEmpty())
        addresses << address;
    for (const Entry& entry : std::as_const(repository)) {
        const Key key = splitKey(entry.key);
        if (key.valid && key.section == u"remote" && key.variable == u"url")
            addresses << entry.value;
    }

    SettingsGuard guard;
    const auto refuse = [&guard](const QString& sentence) {
        guard.overrides.clear();
        guard.refusal = sentence;
        return guard;
    };
    QSet<QString> done;
    QString firstSwitchedOff;
    for (const Entry& entry : repository) {
        if (done.contains(entry.key) || isPlainDataKey(entry.key))
            continue;
        const Key key = splitKey(entry.key);
        if (!key.valid || cannotBeSwitchedOff(key))
            return refuse(refusedSettingSentence(entry.key));
        // A rewrite can't be switched off: git rewrites every address that starts with its value, and every
        // address starts with an empty one. One that rewrites none of the addresses does nothing.
        if (key.section == u"url" && (key.variable == u"insteadof" || key.variable == u"pushinsteadof")) {
            for (const QString& rewritten : std::as_const(addresses)) {
                if (rewritten.startsWith(entry.value))
                    return refuse(refusedSettingSentence(entry.key));
            }
            continue;
        }
        done.insert(entry.key);
        if (firstSwitchedOff.isEmpty() || entry.key < firstSwitchedOff)
            firstSwitchedOff = entry.key;
        const QString generic = key.section + u'.' + key.variable;
        // No helper the repository names, and none of the person's, learns what a run is told.
        if (key.section == u"credential" && key.variable == u"helper") {
            guard.overrides.append({entry.key, QString()});
            continue;
        }
        QStringList values = own.value(entry.key);
        if (values.isEmpty())
            values = own.value(generic);
        if (isResettableList(generic)) {
            guard.overrides.append({entry.key, QString()});
            for (const QString& value : values)
                guard.overrides.append({entry.key, value});
        } else {
            guard.overrides.append({entry.key, values.isEmpty() ? offValue(generic) : values.last()});
        }
    }
    if (guard.overrides.size() > kMaxOverrides)
        return refuse(tooManySettingsSentence(firstSwitchedOff));
    return guard;
}

Environment configEnvironment(const QList<ConfigOverride>& overrides)
{
    Environment environment;
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(overrides.size()));
    for (qsizetype i = 0; i < overrides.size(); ++i) {
        environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i), overrides[i].first);
        environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(i), overrides[i].second);
    }
    return environment;
}

} // namespace GitService
