/*
 * Checks the rules for names, hashes and addresses, the sentences shown for git's failures, and
 * the retries while the index is locked. Several tests are tables: a _data slot fills rows and Qt
 * Test calls the slot of the same name once per row, so a new case is usually just a new row. The
 * lock tests run real git in repositories under one shared GitTestHome, while the counting tests
 * use an operation that fails every time. Two coroutine helpers turn a GitError into a plain
 * result before QCoro::waitFor sees it.
 */
#include "GitTestHome.h"
#include "git/GitChecks.h"
#include "git/GitError.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace GitService;

namespace {

// `text` is filled only when `ok` is false, and then holds the sentence a person would read, not
// git's raw output.
struct Attempt {
    bool ok = false;
    QString text;
};

// The folder is taken by value, because a reference could dangle once the coroutine is suspended.
// Only a GitError becomes a result; another exception would still leave the task.
QCoro::Task<Attempt> addAllRetrying(QString folder)
{
    try {
        co_await runGitRetrying({QStringLiteral("add"), QStringLiteral("-A")}, folder);
        co_return Attempt{true, {}};
    } catch (const GitError& error) {
        co_return Attempt{false, error.errorDescription()};
    }
}

// Runs the retry loop around an operation that throws `failure` each time, and returns how often
// it was tried. The shared pointer lets the copies in the lambda, in this coroutine and in the
// caller all refer to one counter. The final GitError is expected and dropped, since just the
// count matters here.
QCoro::Task<int> countAttempts(GitError failure, std::shared_ptr<int> attempts)
{
    try {
        co_await retryingLockedIndex<void>([=]() -> QCoro::Task<void> {
            // Counted before the throw, so a failed attempt is included and the very first one
            // gives 1.
            ++*attempts;
            throw failure;
            // Not reached, but this keyword is what makes the lambda a coroutine. Without it the
            // exception would leave the call itself instead of being delivered by the task when it
            // is awaited.
            co_return;
        });
    } catch (const GitError&) {
    }
    co_return *attempts;
}

} // namespace

class TestChecks : public QObject {
    Q_OBJECT

private:
    // One home serves the whole run. Tests that need a repository pick their own folder name in
    // it, so a lock file left by one can't disturb another.
    std::unique_ptr<GitTestHome> m_home;

private Q_SLOTS:
    // Qt Test calls this slot before the test slots, so the private HOME is in place when the
    // first of them runs git.
    void initTestCase() { m_home = std::make_unique<GitTestHome>(); }

    // Pairs names with the verdict expected from isValidRefName. Blanks around a name are ignored
    // and what remains is judged: " main " passes, "a b" does not, and " \n" counts as empty.
    void refNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("path") << "feature/login" << true;
        QTest::newRow("spaces around") << " main " << true;
        QTest::newRow("dots inside") << "v1.2.3" << true;
        QTest::newRow("at inside") << "me@work" << true;
        // Branch names may hold letters outside ASCII, so the check can't be narrowed to A to Z.
        QTest::newRow("non-ASCII") << QStringLiteral("caf\u00E9/ide\u00E9") << true;
        // These mean something else to git: HEAD and a lone @ stand for the current commit, and
        // @{...} asks for an earlier or upstream position. An @ within a name, as in "me@work",
        // has no such meaning and is accepted.
        QTest::newRow("HEAD") << "HEAD" << false;
        QTest::newRow("at") << "@" << false;
        QTest::newRow("previous branch") << "@{-1}" << false;
        QTest::newRow("reflog entry") << "main@{1}" << false;
        QTest::newRow("upstream") << "@{u}" << false;
        // git refuses control characters in a ref name, and the delete character counts as one
        // although it comes after the printable ASCII characters.
        QTest::newRow("tab inside") << "a\tb" << false;
        QTest::newRow("line feed inside") << "a\nb" << false;
        QTest::newRow("delete character") << "a\x7f" << false;
        QTest::newRow("leading slash") << "/x" << false;
        QTest::newRow("double slash") << "a//b" << false;
        QTest::newRow("leading dot") << ".hidden" << false;
        // The rules on dots and .lock hold for each part between slashes, not just for the name as
        // a whole. That is why ".x" after a slash and "a.lock" before one are refused too.
        QTest::newRow("component with leading dot") << "feature/.x" << false;
        QTest::newRow("trailing dot") << "topic." << false;
        QTest::newRow("component ending in .lock") << "a.lock/b" << false;
        // git would read a name with a leading dash as an option. The second row needs the check
        // to look behind the blanks: judged untrimmed, "  --force" would pass and become an option
        // once the blanks were removed.
        QTest::newRow("option") << "-x" << false;
        QTest::newRow("option after spaces") << "  --force" << false;
        // Two dots in a row are git's range operator; the single dots of "v1.2.3" are ordinary
        // characters.
        QTest::newRow("range") << "a..b" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("lock") << "topic.lock" << false;
        // git reserves only the lower-case ending for its lock files, so the comparison has to
        // respect case.
        QTest::newRow("Lock in capitals") << "topic.LOCK" << true;
        QTest::newRow("trailing slash") << "topic/" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " \n" << false;
        // Joined from pieces, because a plain C string would end at the zero and the row would
        // test just "a".
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
        // Characters with a meaning in git's revision syntax or its wildcards, and the backslash.
        // Each row is named after the text it tests.
        for (const char* bad : {"a~1", "a^", "a:b", "a?", "a*", "a[0]", "a\\b"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << false;
    }

    void refNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(isValidRefName(name), valid);
    }

    // Four to forty hex digits are expected to pass, in either case and with blanks around them.
    // The rows sit on both sides of each limit: 3 and 4, then 40 and 41.
    void commitHashes_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<bool>("valid");
        QTest::newRow("3 chars") << "abc" << false;
        QTest::newRow("4 chars") << "abcd" << true;
        // Repeats one digit forty times, the length of a full SHA-1 hash.
        QTest::newRow("40 chars") << QString(40, u'f') << true;
        QTest::newRow("41 chars") << QString(41, u'f') << false;
        QTest::newRow("not hex") << "12345g" << false;
        QTest::newRow("capitals") << "ABCDEF12" << true;
        QTest::newRow("spaces around") << " abcd1234 " << true;
        QTest::newRow("HEAD") << "HEAD" << false;
        QTest::newRow("option") << "-abcd" << false;
        // Unicode calls these four characters digits, but they are not hex digits to git. Their
        // number is within the limits, so only a check for ASCII digits refuses them;
        // QChar::isDigit would let them through.
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14") << false;
    }

    void commitHashes()
    {
        QFETCH(QString, hash);
        QFETCH(bool, valid);
        QCOMPARE(isValidCommitHash(hash), valid);
    }

    void remoteURLs_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https 10 chars") << "https://ab" << false;
        QTest::newRow("https 11 chars") << "https://abc" << true;
        QTest::newRow("ssh 10 chars") << "ssh://host" << false;
        QTest::newRow("ssh") << "ssh://git@host/x.git" << true;
        QTest::newRow("scp-like") << "git@host:owner/repo.git" << true;
        // In the short form the @ comes before the colon. Here the colon is first, which would
        // make "a" the host and "b@c" the path.
        QTest::newRow("colon first") << "a:b@c" << false;
        QTest::newRow("http") << "http://host/owner/repo" << false;
        // The scheme is compared with its case, so capitals are refused although URL schemes in
        // general ignore case.
        QTest::newRow("HTTPS capitals") << "HTTPS://host/owner/repo" << false;
        QTest::newRow("file") << "file:///tmp/repo" << false;
        QTest::newRow("local path") << "/tmp/repo" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces around") << "  https://host/o/r.git\n" << true;
        // Taken as a command argument, text with a leading dash is an option and not an address.
        // Blanks in front must not hide the dash.
        QTest::newRow("option") << "-oProxyCommand=evil@host:x" << false;
        QTest::newRow("option after spaces") << " --upload-pack=x@h:p" << false;
        // git hands the user and host on to ssh as an argument, where a leading dash would turn
        // them into an option, and ProxyCommand would even start a program. These rows place the
        // dash in the host, in the user, in the host behind a user, in an https host and in the
        // short form.
        QTest::newRow("ssh host option") << "ssh://-oProxyCommand=touch${IFS}x/repo" << false;
        QTest::newRow("ssh user option") << "ssh://-oProxyCommand=x@host/repo" << false;
        QTest::newRow("ssh host option after user") << "ssh://git@-oProxyCommand=x/repo" << false;
        QTest::newRow("https host option") << "https://-x/owner/repo" << false;
        QTest::newRow("scp-like host option") << "x@-oProxyCommand=y:p" << false;
        // The dash matters only where a user or host begins. Inside a host name or at the start of
        // a path it is an ordinary character.
        QTest::newRow("dash inside host") << "git@my-host:owner/repo.git" << true;
        QTest::newRow("dash in path") << "ssh://git@host/-repo" << true;
        // Blanks around an address are trimmed, but those inside it are refused, and so are
        // control characters. The line feed row would otherwise carry two addresses in one string,
        // and the no-break space slips past a check that looks only for ASCII blanks.
        QTest::newRow("space inside") << "git@host:owner/my repo.git" << false;
        QTest::newRow("tab inside") << "https://host/\tx" << false;
        QTest::newRow("line feed inside") << "https://host/x\nhttps://other/y" << false;
        QTest::newRow("control inside") << QString(QStringLiteral("https://host/x") + QChar(0x1b)) << false;
        QTest::newRow("no-break space inside") << QStringLiteral("https://host/a\u00A0b") << false;
    }

    void remoteURLs()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QCOMPARE(isValidRemoteURL(url), valid);
    }

    // Each row holds git's output, the expected title and the expected suggestion. The numbers in
    // the row names rank the rules, and rows such as "5 before 6" hold text that fits two rules to
    // pin down which one wins. Text that fits no rule is tidied into a sentence of its own,
    // without a suggestion.
    void friendlyMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suggestion"); // "-" for none
        const QString none = QStringLiteral("-");
        const QString busy = QStringLiteral("Your project is busy right now.");
        QTest::newRow("1 index.lock")
            << "fatal: Unable to create '/p/.git/index.lock': File exists.\n\nAnother git process seems to be running"
            << busy << "Another operation is still running. Wait a moment and try again.";
        QTest::newRow("1 wins over everything") << "index.lock 403 conflict merge" << busy
                                                << "Another operation is still running. Wait a moment and try again.";
        const QString permission = QStringLiteral("VimboKelve doesn\u2019t have permission to access this folder.");
        const QString permissionHint =
            QStringLiteral("Check the folder\u2019s permissions in your file manager (Properties \u2192 Permissions).");
        // The name index.lock alone doesn't mean that the project is busy. If the lock could not
        // be created for lack of rights, on a read-only file system or on a full disk, waiting
        // won't help, so the real cause has to win.
        QTest::newRow("lock in a read-only folder")
            << "fatal: Unable to create '/p/.git/index.lock': Permission denied" << permission << permissionHint;
        QTest::newRow("lock on a read-only file system")
            << "fatal: Unable to create '/p/.git/index.lock': Read-only file system" << permission << permissionHint;
        QTest::newRow("lock on a full disk")
            << "fatal: Unable to create '/p/.git/index.lock': No space left on device" << "Your disk might be full."
            << "Free up some storage space and try again.";
        QTest::newRow("2 disk") << "error: No space left on device" << "Your disk might be full."
                                << "Free up some storage space and try again.";
        QTest::newRow("3 submodule phrase") << "modified content in submodules"
                                            << QStringLiteral("Some changes couldn\u2019t be saved automatically.")
                                            << "Try closing and re-opening this project, then kelve again. If this "
                                               "keeps happening, restart VimboKelve.";
        // Without the phrase of the row above, two signs are needed: the word submodule and the
        // remark about changes not staged. "submodule x" has just the first, so it falls through
        // and is merely tidied to "Submodule x.".
        QTest::newRow("3 both words") << "Submodule x: Changes not staged for commit"
                                      << QStringLiteral("Some changes couldn\u2019t be saved automatically.")
                                      << "Try closing and re-opening this project, then kelve again. If this "
                                         "keeps happening, restart VimboKelve.";
        QTest::newRow("3 submodule alone") << "submodule x" << "Submodule x." << none;
        QTest::newRow("4 nothing to commit") << "On branch main\nnothing to commit, working tree clean\n"
                                             << "No changes to save."
                                             << "Make some changes to your files first, then try again.";
        QTest::newRow("5 capitals") << "remote: Authentication failed"
                                    << QStringLiteral("Couldn\u2019t verify your identity with your cloud account.")
                                    << "Check your access key in Settings and try again.";
        // "unable to access" also fits a connection failure, but the 403 shows that the server did
        // answer, so the login sentence is expected.
        QTest::newRow("5 before 6") << "fatal: unable to access 'https://h/': The requested URL returned error: 403"
                                    << QStringLiteral("Couldn\u2019t verify your identity with your cloud account.")
                                    << "Check your access key in Settings and try again.";
        QTest::newRow("6 host") << "fatal: Could not resolve host: example.invalid"
                                << QStringLiteral("Can\u2019t reach the cloud right now.")
                                << "Check your internet connection and try again.";
        QTest::newRow("7 before 9") << "! [rejected] main -> main (non-fast-forward)\nmerge conflict"
                                    << "The cloud copy has newer changes than yours."
                                    << "Someone else (or another device) pushed changes. Get latest first, then try "
                                       "again.";
        // "[remote rejected]" is the server's own refusal, while "[rejected]" means that the cloud
        // copy has commits this one lacks. Getting the latest changes cures only the second, so
        // the two need different advice.
        const QString refusedHint = QStringLiteral("The branch may be protected, or a rule on the server turned them "
                                                   "down. Ask whoever looks after the cloud copy.");
        QTest::newRow("server refused the push")
            << " ! [remote rejected] main -> main (pre-receive hook declined)\nerror: failed to push some refs"
            << "The cloud copy refused these changes." << refusedHint;
        // A login refused is an HTTP status as git reports it, not the digits in an address or a name.
        QTest::newRow("server refused the push, 401 in the port")
            << "To https://h:34015/team/r.git\n ! [remote rejected] main -> main (pre-receive hook declined)\n"
               "error: failed to push some refs to 'https://h:34015/team/r.git'"
            << "The cloud copy refused these changes." << refusedHint;
        QTest::newRow("newer cloud copy, 403 in the address")
            << "To https://h/team403/r.git\n ! [rejected] main -> main (fetch first)"
            << "The cloud copy has newer changes than yours."
            << "Someone else (or another device) pushed changes. Get latest first, then try again.";
        QTest::newRow("5 HTTP status") << "error: RPC failed; HTTP 401 curl 22 The requested URL returned error: 401"
                                       << QStringLiteral("Couldn\u2019t verify your identity with your cloud account.")
                                       << "Check your access key in Settings and try again.";
        // A push of two branches can fail in both ways at once; the newer cloud copy is then
        // expected to be reported.
        QTest::newRow("server refusal beside a newer cloud copy")
            << " ! [rejected] main -> main (fetch first)\n ! [remote rejected] dev -> dev (hook declined)"
            << "The cloud copy has newer changes than yours."
            << "Someone else (or another device) pushed changes. Get latest first, then try again.";
        QTest::newRow("8 diverged") << "fatal: Not possible to fast-forward, aborting."
                                    << "Your project and the cloud copy have different changes."
                                    << "This usually means edits were made in two places. Try backing up from one "
                                       "device at a time.";
        QTest::newRow("9 conflict") << "CONFLICT (content): Merge conflict in a.txt"
                                    << "Some changes conflict with each other."
                                    << "Open the project in your code editor to resolve the conflicts.";
        // "conflict" alone is not enough for rule 9, so this text is only tidied.
        QTest::newRow("9 needs merge") << "conflict without the other word" << "Conflict without the other word."
                                       << none;
        QTest::newRow("10 permission") << "error: open(\"x\"): Permission denied"
                                       << QStringLiteral("VimboKelve doesn\u2019t have permission to access this folder.")
                                       << QStringLiteral("Check the folder\u2019s permissions in your file manager "
                                                         "(Properties \u2192 Permissions).");
        // The names come from the tab-indented lines between git's heading and its closing advice.
        // The title already says what to do, so no separate suggestion is expected.
        QTest::newRow("ignored file in the way")
            << "error: The following untracked working tree files would be overwritten by checkout:\n\tlocal.cfg\n"
               "Please move or remove them before you switch branches.\nAborting"
            << QStringLiteral("Your files “local.cfg” would be replaced. Move them out of your project folder, then try "
                              "again.")
            << none;
        // With no indented line there is no name to quote, so the title stays general and the
        // advice moves to the suggestion.
        QTest::newRow("files in the way, unnamed") << "untracked working tree files would be overwritten by merge"
                                                   << "Some of your files would be replaced."
                                                   << "Move the files git names out of your project folder, then try "
                                                      "again.";
        QTest::newRow("unsaved changes in the way")
            << "error: Your local changes to the following files would be overwritten by checkout:\n\tindex.html\n"
               "Please commit your changes or stash them before you switch branches.\nAborting"
            << QStringLiteral("Your unsaved changes to “index.html” would be replaced. Kelve them or put them aside "
                              "first, then try again.")
            << none;
        // At most three names are quoted and the others are counted: of five files, a, "b c" and d
        // are named and 5 - 3 = 2 are left. "b c" also shows that a name runs to the end of its
        // line and isn't cut at a space.
        QTest::newRow("five files in the way")
            << "error: Your local changes to the following files would be overwritten by merge:\n\ta\n\tb c\n\td\n"
               "\te\n\tf\nPlease commit your changes or stash them before you merge.\nAborting"
            << QStringLiteral("Your unsaved changes to “a”, “b c”, “d” and 2 more would be replaced. Kelve them or "
                              "put them aside first, then try again.")
            << none;
        QTest::newRow("name taken") << "fatal: a branch named 'idea/x' already exists"
                                    << "That name is already taken." << "Choose a different name, then try again.";
        // The wording matches the branch case above except for "tag", which alone has to select
        // the sentence about versions.
        QTest::newRow("version name taken") << "fatal: tag 'v1-2-0' already exists"
                                            << "A version with that name already exists."
                                            << "Choose a different name, then try again.";
        QTest::newRow("version gone meanwhile") << "error: tag 'v1-2-0' not found."
                                                << QStringLiteral("That isn’t in your project any more.")
                                                << "It may have been deleted meanwhile. Choose another, then try again.";
        // "idea" can't be a branch and also the folder that holds "idea/x". The text contains
        // "exists" too, but it must not be reported as a name already taken.
        QTest::newRow("name used as a folder")
            << "error: cannot lock ref 'refs/heads/idea/x': 'refs/heads/idea' exists; cannot create 'refs/heads/idea/x'"
            << "That name clashes with one already in your project." << "Choose a different name, then try again.";
        const QString unfinished = QStringLiteral("Your project is still in the middle of combining changes.");
        const QString unfinishedHint = QStringLiteral("Finish or undo that first, then try again.");
        // git words its refusal differently depending on the command that meets an open merge.
        // These four texts must all lead to the same title and suggestion.
        QTest::newRow("switch during a merge") << "error: you need to resolve your current index first\nindex.html: needs merge"
                                               << unfinished << unfinishedHint;
        QTest::newRow("merge during a merge") << "error: Merging is not possible because you have unmerged files.\n"
                                                 "hint: Fix them up in the work tree, and then use 'git add/rm <file>'"
                                              << unfinished << unfinishedHint;
        QTest::newRow("switch refused while merging")
            << "fatal: cannot switch branch while merging\nConsider \"git merge --quit\" or \"git worktree add\"."
            << unfinished << unfinishedHint;
        QTest::newRow("merge not concluded") << "fatal: You have not concluded your merge (MERGE_HEAD exists)."
                                             << unfinished << unfinishedHint;
        QTest::newRow("detached")
            << "fatal: You are not currently on a branch.\nTo push the history leading to the current (detached HEAD)\n"
               "state now, use\n\n    git push origin HEAD:<name-of-remote-branch>\n"
            << QStringLiteral("You’re looking at an older version right now.")
            << "Go back to your latest work first, then try again.";
        // Here the whole repository is missing; in the next row it answers, but one branch is
        // gone. The advice differs: check the account, or refresh.
        QTest::newRow("cloud copy gone") << "remote: Repository not found.\nfatal: repository 'https://h/a/b.git/' not found"
                                         << QStringLiteral("The cloud copy couldn’t be found.")
                                         << "It may have been deleted or renamed. Check your cloud account, then try again.";
        QTest::newRow("branch gone from the cloud copy") << "fatal: couldn't find remote ref refs/heads/feature/fix"
                                                         << QStringLiteral("That isn’t in the cloud copy any more.")
                                                         << "It may have been merged or deleted there. Refresh, then try again.";
        // ssh says "Permission denied" as well, but "(publickey)" makes it a matter of the login,
        // so the sentence about folder permissions must not win.
        QTest::newRow("ssh key refused") << "git@h: Permission denied (publickey).\nfatal: Could not read from remote "
                                            "repository.\n\nPlease make sure you have the correct access rights"
                                         << QStringLiteral("Couldn’t verify your identity with your cloud account.")
                                         << "Check your access key in Settings and try again.";
        // This ends in the same "Could not read from remote repository" as the row above, so only
        // the cause named before it can tell a failed connection from a refused key.
        QTest::newRow("ssh host down") << "ssh: connect to host h port 22: Connection refused\nfatal: Could not read from "
                                          "remote repository."
                                       << QStringLiteral("Can’t reach the cloud right now.")
                                       << "Check your internet connection and try again.";
        QTest::newRow("gone meanwhile") << "fatal: invalid reference: release/next"
                                        << QStringLiteral("That isn’t in your project any more.")
                                        << "It may have been deleted meanwhile. Choose another, then try again.";
        // When nothing is left after blanks, prefixes and colons are taken away, a general
        // sentence stands in, so the title is never empty.
        QTest::newRow("empty") << "" << "Something went wrong." << none;
        QTest::newRow("blank") << " \n\t" << "Something went wrong." << none;
        QTest::newRow("only colons") << "fatal: :" << "Something went wrong." << none;
        // Shows the usual tidying: the prefix goes, the first letter becomes a capital and a full
        // stop is added.
        QTest::newRow("prefix removed")
            << "fatal: not a git repository (or any of the parent directories): .git\n"
            << "Not a git repository (or any of the parent directories): .git." << none;
        // This result fits trimming before the search for prefixes: "fatal:" without its blank no
        // longer counts as one, so the word stays and loses just its colon.
        QTest::newRow("only the prefix") << "fatal: " << "Fatal." << none;
        // Prefixes are matched with their case, so capitals stay in the title.
        QTest::newRow("capital prefix kept") << "FATAL: boom" << "FATAL: boom." << none;
        // Only one blank belongs to the prefix. The second stays in front, and the letter after it
        // is not made a capital.
        QTest::newRow("not trimmed again") << "fatal:  two spaces" << " two spaces." << none;
        // Both prefixes go wherever they stand: "error: a fatal: b" becomes "a b", then "A b.".
        QTest::newRow("both prefixes anywhere") << "error: a fatal: b" << "A b." << none;
        QTest::newRow("own full stop kept") << "fatal: it broke!" << "It broke!" << none;
        // A file name or path at the start keeps its small letter, because "Index.html" could be a
        // different file. The full stop is still added.
        QTest::newRow("file name first") << "index.html: unclosed <form> tag"
                                         << "index.html: unclosed <form> tag." << none;
        QTest::newRow("path first") << "error: hooks/pre-commit failed" << "hooks/pre-commit failed." << none;
    }

    void friendlyMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, suggestion);
        const auto message = GitError::friendlyMessage(text);
        QCOMPARE(message.title, title);
        QCOMPARE(message.suggestion.value_or(QStringLiteral("-")), suggestion);
        // A failed command describes itself with the same pair.
        const GitError error = GitError::commandFailed(text);
        QCOMPARE(error.errorDescription(), title);
        QCOMPARE(error.recoverySuggestion(), message.suggestion);
        // Only the sentences are tidied; the error keeps git's output unchanged, with its prefixes
        // and blanks.
        QCOMPARE(error.text(), text);
    }

    // Covers the errors whose wording is fixed or supplied by the caller, and one time-out that
    // arrives as git output.
    void otherErrorSentences()
    {
        QCOMPARE(GitError::invalidInput(QStringLiteral("Invalid branch name")).errorDescription(),
                 QStringLiteral("Invalid branch name"));
        QCOMPARE(GitError::invalidInput(QStringLiteral("Invalid branch name")).recoverySuggestion(), std::nullopt);
        // A time-out says what was too slow.
        QCOMPARE(GitError::timeout(GitError::Waited::Disk).errorDescription(),
                 QStringLiteral("Your disk was too slow \u2014 Git couldn\u2019t read or write for a while, so "
                                "VimboKelve stopped."));
        QCOMPARE(GitError::timeout(GitError::Waited::Disk).recoverySuggestion(),
                 QStringLiteral("Try again. If it keeps happening, check the disk your project is on."));
        QCOMPARE(GitError::timeout(GitError::Waited::Connection).errorDescription(),
                 QStringLiteral("The connection was too slow \u2014 nothing came through for a while, so VimboKelve "
                                "stopped."));
        QCOMPARE(GitError::timeout(GitError::Waited::Connection).recoverySuggestion(),
                 QStringLiteral("Check your internet connection, then try again."));
        // curl's code 28 is a time-out. It reaches the program as text from a failed command, yet
        // it must read just like a time-out of the connection, although "unable to access" in the
        // same text could point to another rule.
        QCOMPARE(GitError::friendlyMessage(QStringLiteral("error: RPC failed; curl 28 Operation too slow. Less than 1 "
                                                          "bytes/sec transferred the last 60 seconds\nfatal: unable to "
                                                          "access 'https://example.test/a.git/': Operation too slow.")),
                 (GitError::FriendlyMessage{GitError::timeout(GitError::Waited::Connection).errorDescription(),
                                            QStringLiteral("Check your internet connection, then try again.")}));
        QCOMPARE(GitError::notARepository().errorDescription(), QStringLiteral("This folder is not a Git repository."));
        QCOMPARE(GitError::invalidOutput().errorDescription(),
                 QStringLiteral("Something unexpected happened while reading your project."));
        // what() has to carry the same sentence in UTF-8, so that a handler knowing only
        // std::exception can show it.
        QCOMPARE(QString::fromUtf8(GitError::timeout().what()), GitError::timeout().errorDescription());
        // A git stopped by a signal, a merge waiting for its conflicts and a person's file in the way each have
        // a sentence of their own.
        QCOMPARE(GitError::killed().errorDescription(), QStringLiteral("Git was stopped before it could finish."));
        QCOMPARE(GitError::killed().recoverySuggestion(), QStringLiteral("Check your project\u2019s Timeline, then try again."));
        QCOMPARE(GitError::mergeUnfinished().errorDescription(),
                 QStringLiteral("Your project is still in the middle of combining changes. Choose \u201cFix this\u201d "
                                "to finish or undo that first."));
        QCOMPARE(GitError::fileInTheWay(QStringLiteral("notes/local.cfg")).errorDescription(),
                 QStringLiteral("Your file \u201cnotes/local.cfg\u201d would be replaced. It isn\u2019t saved in your "
                                "history, so move it out of your project folder first, then try again."));
    }

    // In each row one attempt is expected, since another try can't cure these failures. The last
    // row has the lock's name in its text but is of another kind, so the wording alone must not
    // start a retry.
    void retryStopsAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attempts");
        QTest::newRow("nothing to commit") << int(GitError::Kind::CommandFailed) << "nothing to commit" << 1;
        QTest::newRow("timeout") << int(GitError::Kind::Timeout) << "" << 1;
        QTest::newRow("invalid input naming the lock") << int(GitError::Kind::InvalidInput) << "index.lock" << 1;
    }

    void retryStopsAtOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, attempts);
        // A kind other than the two named here becomes a failed command, so a row for a further
        // kind needs its own branch. The time-out ignores `text`.
        GitError failure = kind == int(GitError::Kind::Timeout)    ? GitError::timeout()
                           : kind == int(GitError::Kind::InvalidInput) ? GitError::invalidInput(text)
                                                                       : GitError::commandFailed(text);
        QCOMPARE(QCoro::waitFor(countAttempts(failure, std::make_shared<int>(0))), attempts);
    }

    // A real `.git/index.lock` held by "another process".
    void lockedIndexReleasedInTime()
    {
        const QString repo = m_home->makeRepository(QStringLiteral("released"));
        // git claims the index by creating this file and gives up if it is already there. Its
        // existence is what counts, so it is created, closed and left empty.
        QFile lock(repo + QStringLiteral("/.git/index.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        // Gives `add -A` something to stage; the temporary object closes the empty file at once.
        QFile(repo + QStringLiteral("/new.txt")).open(QIODevice::WriteOnly);
        // Released during the second pause: attempts at 0, 0.2 and 0.6 s.
        QTimer::singleShot(400, [&] { QFile::remove(lock.fileName()); });
        // The attempts at 0 and 0.2 s still meet the lock, which goes at about 0.4 s, so the one
        // at 0.6 s gets through. The timer fires only because waitFor keeps the event loop
        // running; a pause that blocked the thread would leave the lock in place.
        QElapsedTimer clock;
        clock.start();
        const Attempt result = QCoro::waitFor(addAllRetrying(repo));
        QVERIFY2(result.ok, qPrintable(result.text));
        QVERIFY(clock.elapsed() >= 200); // waited at least once (a slow attempt may need fewer pauses)
        // "A" in the first column means that new.txt is in the index. This shows that the add did
        // its work and didn't merely end without an error.
        QCOMPARE(GitTestHome::git(repo, {QStringLiteral("status"), QStringLiteral("--porcelain")}),
                 QStringLiteral("A  new.txt\n"));
    }

    // Nobody removes the lock here, so the attempts run out and the last failure comes back as the
    // sentence for a busy project.
    void lockedIndexStaysLocked()
    {
        const QString repo = m_home->makeRepository(QStringLiteral("locked"));
        QFile lock(repo + QStringLiteral("/.git/index.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QElapsedTimer clock;
        clock.start();
        const Attempt result = QCoro::waitFor(addAllRetrying(repo));
        QVERIFY(!result.ok);
        QCOMPARE(result.text, QStringLiteral("Your project is busy right now."));
        // Five attempts have four pauses between them. Doubling from 0.2 s gives 0.2 + 0.4 + 0.8 +
        // 1.6 = 3.0 s, so an earlier end would mean that a pause was cut short or left out.
        QVERIFY(clock.elapsed() >= 3000);
        QVERIFY(QFile::exists(lock.fileName())); // another process's lock is never removed
    }

    // The text doesn't mention index.lock, so git's remark about another process must be enough to
    // start the retries. The five include the first attempt, which makes four retries, and the
    // test waits through their pauses.
    void retryCountsFiveAttempts()
    {
        const auto attempts = std::make_shared<int>(0);
        QCOMPARE(QCoro::waitFor(countAttempts(GitError::commandFailed(QStringLiteral("Another git process seems to be "
                                                                                     "running")),
                                              attempts)),
                 5);
    }
};

QTEST_GUILESS_MAIN(TestChecks)
#include "test_checks.moc"
