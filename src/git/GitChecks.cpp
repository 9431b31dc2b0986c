/*
 * Tests the form of ref names, commit hashes and remote addresses, and repeats git runs that fail
 * on a locked index. The tests look at the text alone, so a name that passes need not exist. They
 * ignore surrounding white space but hand back only a bool, so a caller that wants the trimmed
 * text has to trim it too.
 */
#include "git/GitChecks.h"

namespace GitService {

bool isValidRefName(const QString& name)
{
    // git's own rules for a ref name (one level allowed), plus no leading "-" and not "HEAD", so that no option
    // or revision expression ("@{-1}", "HEAD", "a..b") passes as a name.
    const QString text = name.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text == QLatin1String("HEAD")
        || text == QLatin1String("@"))
        return false;
    for (const QLatin1String sequence : {QLatin1String(".."), QLatin1String("@{"), QLatin1String("//")}) {
        if (text.contains(sequence))
            return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        for (const char16_t forbidden : {u' ', u'~', u'^', u':', u'?', u'*', u'[', u'\\'}) {
            if (c == forbidden)
                return false;
        }
    }
    if (text.startsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('.')))
        return false;
    // Git applies these two rules to each part between slashes: "feature/.tmp" and "a.lock/b" are
    // refused although neither whole name starts with a dot or ends in ".lock".
    for (const QString& component : text.split(QLatin1Char('/'))) {
        if (component.startsWith(QLatin1Char('.')) || component.endsWith(QLatin1String(".lock")))
            return false;
    }
    return true;
}

bool isValidCommitHash(const QString& hash)
{
    const QString text = hash.trimmed();
    // Accepts abbreviated hashes from 4 digits up to the full 40 of SHA-1: "beef" passes, "abc"
    // does not.
    if (text.size() < 4 || text.size() > 40)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

bool isValidRemoteURL(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')))
        return false;
    // Surrounding white space is trimmed away; none may remain inside.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    // A user or host that begins with "-" would reach ssh as an option; git strips the brackets around a host.
    auto optionLike = [](const QString& authority) {
        auto leadingDash = [](QStringView part) {
            while (part.startsWith(u'['))
                part = part.mid(1);
            return part.startsWith(u'-');
        };
        // Tests the start of the user part and of the host after the last "@": "git@-x" and
        // "git@[-x]" are both caught by the second test.
        return leadingDash(authority) || leadingDash(authority.section(QLatin1Char('@'), -1));
    };
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("ssh://")}) {
        if (text.startsWith(scheme))
            return text.size() > 10 && !optionLike(text.mid(scheme.size()).section(QLatin1Char('/'), 0, 0));
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return at >= 0 && colon >= 0 && at < colon && !optionLike(text.left(colon));
}

bool isLockedIndexFailure(const GitError& error)
{
    if (error.kind() != GitError::Kind::CommandFailed)
        return false;
    // Compared in lower case, so the capital in "Another git process" doesn't matter.
    const QString text = error.text().toLower();
    return text.contains(QLatin1String("index.lock")) || text.contains(QLatin1String("another git process"));
}

QCoro::Task<QString> runGitRetrying(QStringList arguments, QString folder, double timeoutSeconds)
{
    // The lambda holds its own copies and passes them on without moving, because every attempt
    // needs the arguments again.
    co_return co_await retryingLockedIndex<QString>([=]() { return runGit(arguments, folder, timeoutSeconds); });
}

} // namespace GitService
