// The publishing service's pieces that need no server: the command runner, settings, error mappers, script
// text, sftp quoting, listing parser, deploy scan and removal checks.
#include "FTPTestSupport.h"
#include "services/FTPService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace FTPService;

// The mappers table stores FTPError in a test column, which needs it as a metatype. The macro has
// to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FTPError)

namespace {

// Holds what one run of runCommand left behind: its return value or its exception, and the
// arguments its exit mapper was called with.
struct RunResult {
    // Set after runCommand has returned normally, so it is never true together with an error.
    bool ok = false;
    QString output;
    std::optional<FTPError> error;
    // Stays -1 when the mapper was not called, which is how a test tells a mapped exit status from
    // an error the runner made itself.
    int mappedStatus = -1;
    QString mappedOutput;
};

// Turns runCommand's outcome into a value the tests can inspect. The parameters are taken by value
// so that the coroutine frame owns them while the command runs; references could outlive what they
// point to.
QCoro::Task<RunResult> runTask(QString program, QStringList args, double timeout, CommandInput input)
{
    RunResult result;
    try {
        // The mapper writes into result by reference, which holds because result lives in this
        // coroutine's frame until co_return. The error it returns is the one the runner throws, so
        // the text "mapped" proves that this path was taken.
        result.output = co_await runCommand(program, args, timeout,
                                            [&result](int status, const QString& output) {
                                                result.mappedStatus = status;
                                                result.mappedOutput = output;
                                                return FTPError::connectionFailed(QStringLiteral("mapped"));
                                            },
                                            input);
        result.ok = true;
    } catch (const FTPError& error) {
        // An exception of another type is not caught here and would surface in the test that
        // started the run.
        result.error = error;
    }
    co_return result;
}

// Runs a shell script to its end, with an event loop turning inside waitFor so that process and
// timer events still arrive. The timeout is in seconds; the default of 10 is a ceiling that the
// quick scripts should not reach.
RunResult run(const QString& script, double timeout = 10, CommandInput input = {})
{
    return QCoro::waitFor(runTask(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, timeout, input));
}

// Looks for a process by a marker in its command line, since the tests do not know the ids of what
// a script started. A process that ends between the listing and the open merely fails to open. A
// zombie has an empty command line and so counts as gone.
bool processAlive(const QString& marker)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker.toUtf8()))
            return true;
    }
    return false;
}

} // namespace

// The class has no fields, so a slot can be run alone or in another order. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row.
class TestFtpPieces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runnerOutputs()
    {
        RunResult r = run(QStringLiteral("printf 'a\\n'"));
        QVERIFY(r.ok);
        QCOMPARE(r.output, QStringLiteral("a\n"));
        // After a successful exit the error stream is dropped and does not mix into the output.
        r = run(QStringLiteral("printf 'e' >&2"));
        QCOMPARE(r.output, QString());
        // After a failing exit the mapper gets the standard output when nothing was written to the
        // error stream.
        r = run(QStringLiteral("printf x; exit 7"));
        QCOMPARE(r.mappedStatus, 7);
        QCOMPARE(r.mappedOutput, QStringLiteral("x"));
        QCOMPARE(r.error->text(), QStringLiteral("mapped"));
        // One byte on the error stream is enough to take precedence: the mapper sees the lone line
        // feed and not the "x".
        r = run(QStringLiteral("printf x; printf '\\n' >&2; exit 7"));
        QCOMPARE(r.mappedOutput, QStringLiteral("\n"));
        // A megabyte is far more than a pipe holds by default, so the runner must read while the
        // tool runs. If it waited for the exit first, the tool would block on writing until the
        // timeout.
        r = run(QStringLiteral("head -c 1000000 /dev/zero | tr '\\0' a"));
        QCOMPARE(r.output.size(), 1000000);
        // The octal escape prints byte 0xFF, which cannot occur in UTF-8. The run still succeeds,
        // but the output is an empty string and has no replacement character in it.
        r = run(QStringLiteral("printf '\\377'"));
        QVERIFY(r.ok);
        QCOMPARE(r.output, QString());
        CommandInput input;
        input.standardInput = QByteArray("secret in\n");
        // cat ends when its input ends, so this also shows that the runner closes the pipe after
        // writing. Left open, it would hold the run until the timeout.
        r = run(QStringLiteral("cat"), 10, input);
        QCOMPARE(r.output, QStringLiteral("secret in\n"));
        // Without input, read must meet the end of the stream at once, which makes the script
        // print " no input". The value "v$1" arrives unchanged because the shell does not expand
        // the contents of a variable a second time.
        input.standardInput.reset();
        input.environment.insert(QStringLiteral("VK_PROBE"), QStringLiteral("v$1"));
        r = run(QStringLiteral("printf %s \"$VK_PROBE\"; read x || printf ' no input'"), 10, input);
        QCOMPARE(r.output, QStringLiteral("v$1 no input"));
    }

    void runnerLaunchFailure()
    {
        QElapsedTimer clock;
        clock.start();
        // The timeout is one second and the whole call must take less, so the error has to come
        // from the failed start and cannot be the timeout in disguise.
        const RunResult r = QCoro::waitFor(runTask(QStringLiteral("/nonexistent/tool"), {}, 1, {}));
        QVERIFY(r.error);
        QCOMPARE(r.error->kind(), FTPError::Kind::ConnectionFailed);
        QVERIFY(!r.error->text().isEmpty());
        QVERIFY(clock.elapsed() < 1000);
    }

    void runnerTimeoutEndsTheGroup()
    {
        // The tool ignores SIGTERM, and so does what it started; SIGKILL ends both.
        const QString marker = QStringLiteral("vk-ignore-term-%1").arg(QCoreApplication::applicationPid());
        QElapsedTimer clock;
        clock.start();
        // An ignored signal stays ignored across exec, so the sleeping processes inherit the trap.
        // The closing colon gives the last shell another command after sleep; without it the shell
        // could replace itself with sleep and the marker would vanish from its command line. arg
        // fills in both places marked %1.
        const RunResult r = run(QStringLiteral("trap '' TERM; sh -c 'trap \"\" TERM; exec sleep 60' %1 & "
                                               "exec sh -c 'trap \"\" TERM; sleep 60; :' %1")
                                    .arg(marker),
                                1);
        QVERIFY(r.error);
        QCOMPARE(r.error->kind(), FTPError::Kind::Timeout);
        // One second of timeout leaves 3.5 seconds for the polite signal, the wait after it and
        // the forced end.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        // Polled, because a killed process can stay visible in /proc for a moment after the runner
        // has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(marker), 3000);
    }

    void runnerSignalFromOutside()
    {
        // The shell kills itself, so there is no exit code to map. The runner reports this death
        // by signal as a timeout and skips the mapper, which leaves mappedStatus at -1.
        const RunResult r = run(QStringLiteral("kill -KILL $$"));
        QVERIFY(r.error);
        QCOMPARE(r.error->kind(), FTPError::Kind::Timeout);
        QCOMPARE(r.mappedStatus, -1);
    }

    void runnerGrandchildHoldsThePipes()
    {
        const QString marker = QStringLiteral("vk-holder-%1").arg(QCoreApplication::applicationPid());
        QElapsedTimer clock;
        clock.start();
        // The shell exits at once, but its background child has inherited the output pipes and
        // keeps them open for a minute. The end of the output therefore cannot be what finishes
        // this run.
        const RunResult r = run(QStringLiteral("printf done; sh -c 'sleep 60' %1 & exit 0").arg(marker), 30);
        QVERIFY(r.ok);
        // The lower bound shows that the runner gives open pipes some seconds after the exit. The
        // upper bound shows that it then stops waiting, well before the 30 second timeout, and
        // still counts the run as a success.
        QVERIFY(clock.elapsed() >= 4500 && clock.elapsed() < 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(marker), 3000);
    }

    void normalizedHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Blanks around the text, the scheme in whatever case and the trailing slashes go; the
        // case of the host itself is kept.
        QTest::newRow("scheme and slashes") << "  SFTP://Example.COM//  " << "Example.COM";
        QTest::newRow("ftps") << "ftps://host" << "host";
        QTest::newRow("http") << "http://host" << "host";
        QTest::newRow("https") << "https://host/" << "host";
        QTest::newRow("path kept") << "ftp://host/www" << "host/www";
        // The scheme is removed once and not in a loop, so a second one stays and is left for the
        // later host checks.
        QTest::newRow("one prefix only") << "ftp://sftp://h" << "sftp://h";
        QTest::newRow("plain") << "ftp.example.com" << "ftp.example.com";
        QTest::newRow("IPv6 in brackets") << " [::1] " << "[::1]";
        // A bare IPv6 address gets brackets, because a port is later joined with a colon and could
        // not be told from the address otherwise.
        QTest::newRow("IPv6 bare") << "2001:db8::7" << "[2001:db8::7]";
        QTest::newRow("IPv6 after a scheme") << "sftp://[fe80::1]/" << "[fe80::1]";
        // One colon does not make an IPv6 address, so no brackets are added, and the port is not
        // split off either.
        QTest::newRow("host and port stay as typed") << "example.org:2121" << "example.org:2121";
        QTest::newRow("IPv6 with a port stays as typed") << "[::1]:2121" << "[::1]:2121";
    }
    void normalizedHost()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The qualifier is needed: inside this class the plain name finds the slot, which hides
        // the namespace's function. The same holds for port, tclEscape, parseListing and
        // scanFiles.
        QCOMPARE(FTPService::normalizedHost(typed), expected);
    }

    // The port is read as a number from 1 to 65535 and printed anew; text that does not give such
    // a number yields the fallback, here 21.
    void port_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "21";
        QTest::newRow("blanks") << "   " << "21";
        QTest::newRow("number with blanks") << " 2121 " << "2121";
        QTest::newRow("zero") << "0" << "21";
        QTest::newRow("negative") << "-5" << "21";
        QTest::newRow("too big") << "65536" << "21";
        QTest::newRow("largest") << "65535" << "65535";
        QTest::newRow("letter") << "22a" << "21";
        // Since the number is printed anew, "+22" and "0022" both come back as "22".
        QTest::newRow("plus") << "+22" << "22";
        QTest::newRow("leading zero") << "0022" << "22";
        // A number too large to be held counts as unreadable; it must not wrap round to some valid
        // port.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << "21";
        // The port ends up on sftp's command line, so text that looks like an option must not get
        // through.
        QTest::newRow("option") << "-oProxyCommand=x" << "21";
    }
    void port()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(FTPService::port(typed, QStringLiteral("21")), expected);
    }

    void mappers_data()
    {
        QTest::addColumn<QString>("mapper");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<FTPError>("expected");
        using E = FTPError;
        QTest::newRow("curl 6") << "curl" << 6 << "" << E::connectionFailed("Could not resolve host. Check your FTP hostname.");
        // A code with a fixed sentence keeps it whatever the output says: the "x" here is ignored.
        QTest::newRow("curl 7") << "curl" << 7 << "x" << E::connectionFailed("Could not connect to server. Check the host and port.");
        QTest::newRow("curl 9") << "curl" << 9 << "" << E::connectionFailed("Access denied by server.");
        QTest::newRow("curl 28") << "curl" << 28 << "" << E::timeout();
        QTest::newRow("curl 67") << "curl" << 67 << "" << E::authenticationFailed();
        QTest::newRow("curl 35 empty") << "curl" << 35 << "" << E::connectionFailed("Connection failed (curl exit code 35).");
        // For other codes the trimmed output becomes the message, and if nothing is left, as in
        // the row above, a sentence naming the code takes its place.
        QTest::newRow("curl 35 word") << "curl" << 35 << " word \n" << E::connectionFailed("word");
        const QString warning = QStringLiteral("Warning: --ssl is an insecure option, consider --ssl-reqd instead\n");
        // The warning line is dropped and the "curl: (35) " in front of the reason is cut off, so
        // the user reads the reason alone.
        QTest::newRow("curl warning and reason")
            << "curl" << 35 << warning + "curl: (35) error:0A00010B:SSL routines::wrong version number\n"
            << E::connectionFailed("error:0A00010B:SSL routines::wrong version number");
        // A warning by itself counts as no output, so it cannot pose as the cause of the failure.
        QTest::newRow("curl warning alone") << "curl" << 8 << warning << E::connectionFailed("Connection failed (curl exit code 8).");
        QTest::newRow("curl warning and a line") << "curl" << 8 << warning + " odd reply \n" << E::connectionFailed("odd reply");
        // The order of the checks matters: a refused login wins over the timeout marker when both
        // are in the output.
        QTest::newRow("sftp both markers") << "sftp" << 1 << "TIMEOUT\nremote: Permission denied" << E::authenticationFailed();
        // Status 2 is what the login script exits with after printing AUTH_FAILED, so it is enough
        // without output.
        QTest::newRow("sftp status 2") << "sftp" << 2 << "" << E::authenticationFailed();
        QTest::newRow("sftp connection marker") << "sftp" << 1 << "CONNECTION_FAILED\n"
                                                << E::connectionFailed("Could not connect to server. Check the host and port.");
        QTest::newRow("sftp timeout marker") << "sftp" << 1 << "TIMEOUT" << E::timeout();
        // The marker only says that the connection failed; ssh's own words in the same output
        // decide which sentence is shown. The row before last has the marker alone and gets the
        // general one.
        QTest::newRow("sftp unresolved") << "sftp" << 1
                                         << "ssh: Could not resolve hostname nowhere: Name or service not known\nCONNECTION_FAILED"
                                         << E::connectionFailed("Could not resolve host. Check your SFTP hostname.");
        QTest::newRow("sftp refused") << "sftp" << 1 << "connect to host h port 1: Connection refused\nCONNECTION_FAILED"
                                      << E::connectionFailed("Connection refused. Check the host and port.");
        QTest::newRow("sftp other") << "sftp" << 4 << " odd \n" << E::connectionFailed("SFTP error: odd");
        QTest::newRow("sftp blanks") << "sftp" << 5 << "  \n" << E::connectionFailed("SFTP connection failed (exit code 5).");
        QTest::newRow("upload 3") << "upload" << 3 << "UPLOAD_ERROR"
                                  << E::uploadFailed("File upload failed. Check that you have write permission to the selected server folder.");
        // This status is mapped from the number alone, with empty output, as are 7 and 8 below.
        QTest::newRow("upload stalled") << "upload" << 6 << ""
                                        << E::uploadFailed("The upload stalled: the server took nothing for 60 seconds.");
        QTest::newRow("upload cut off") << "upload" << 7 << ""
                                        << E::uploadFailed("The upload broke off before the file was complete.");
        QTest::newRow("upload not in place") << "upload" << 8 << ""
                                             << E::uploadFailed("The file was sent, but the server refused to put it in place. "
                                                                "Check that nothing else has its name.");
        // curl's own words while a file goes up, as plain sentences.
        QTest::newRow("put: stalled") << "put" << 28 << "curl: (28) Operation too slow. Less than 1 bytes/sec transferred the last 60 seconds\n"
                                      << E::connectionFailed("The upload stalled: the server took nothing for 60 seconds.");
        // curl uses code 28 both here and for the stalled upload above. The words decide:
        // "Connection timed out" is an ordinary timeout, while "Operation too slow" means that the
        // transfer had begun.
        QTest::newRow("put: no connection in time") << "put" << 28 << "curl: (28) Connection timed out after 15001 milliseconds\n" << E::timeout();
        QTest::newRow("put: reply lost") << "put" << 56 << "curl: (56) response reading failed (errno: 115)\n"
                                         << E::connectionFailed("The upload broke off before the file was complete.");
        QTest::newRow("put: send failed") << "put" << 55 << "curl: (55) Send failure: Connection reset by peer\n"
                                          << E::connectionFailed("The upload broke off before the file was complete.");
        // Here the server's reply 426 inside the text, and not a broken socket, reports the cut
        // connection. It leads to the same sentence as codes 55 and 56.
        QTest::newRow("put: 426") << "put" << 18 << "curl: (18) server did not report OK, got 426\n"
                                  << E::connectionFailed("The upload broke off before the file was complete.");
        // Code 25 covers several refusals, so the FTP reply at the end of the line picks the
        // sentence: 452 for space, 553 for the name and 550 for permission.
        QTest::newRow("put: disk full") << "put" << 25 << "curl: (25) Failed FTP upload: 452\n"
                                        << E::connectionFailed("The server has no room left for the file.");
        QTest::newRow("put: name refused") << "put" << 25 << "curl: (25) Failed FTP upload: 553\n"
                                           << E::connectionFailed("The server refused the file’s name.");
        QTest::newRow("put: refused") << "put" << 25 << "curl: (25) Failed FTP upload: 550\n"
                                      << E::connectionFailed("The server refused to store the file. Check that you have write "
                                                             "permission to the selected server folder.");
        // The refused command comes after the transfer, so the message says that the file was sent
        // and points at the name.
        QTest::newRow("put: rename refused") << "put" << 21 << "curl: (21) QUOT command failed with 550\n"
                                             << E::connectionFailed("The file was sent, but the server refused to put it in "
                                                                    "place. Check that nothing else has its name.");
        // Failures that have nothing to do with the file itself get the general answers: this row
        // matches curl's 67, and the next two match sftp's status 2 and timeout marker.
        QTest::newRow("put: login") << "put" << 67 << "" << E::authenticationFailed();
        QTest::newRow("upload 2") << "upload" << 2 << "" << E::authenticationFailed();
        QTest::newRow("upload 1") << "upload" << 1 << "TIMEOUT" << E::timeout();
        // Words that mean a refused login to sftpError mean a refused folder here, so the mappers
        // are not interchangeable.
        QTest::newRow("delete 1") << "delete" << 1 << "permission denied"
                                  << E::deleteFailed("Could not delete folder. You may not have permission.");
        QTest::newRow("delete 2") << "delete" << 2 << "" << E::authenticationFailed();
    }
    void mappers()
    {
        QFETCH(QString, mapper);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(FTPError, expected);
        // The last branch takes whatever name is left, so a misspelt mapper in the table would
        // silently test deleteScriptError.
        const FTPError result = mapper == QStringLiteral("curl") ? curlError(status, output)
            : mapper == QStringLiteral("sftp")                   ? sftpError(status, output)
            : mapper == QStringLiteral("upload")                 ? uploadScriptError(status, output)
            : mapper == QStringLiteral("put")                    ? curlUploadError(status, output)
                                                                 : deleteScriptError(status, output);
        QCOMPARE(result, expected);
        QCOMPARE(FTPError::timeout().errorDescription(), QStringLiteral("Connection timed out. Check your host and port."));
        QCOMPARE(FTPError::authenticationFailed().errorDescription(),
                 QStringLiteral("Authentication failed. Check your username and password."));
    }

    void tclEscape()
    {
        // Characters that Tcl would act on get a backslash, and line breaks become \n and \r so
        // that a value stays on one script line. Blanks, apostrophes and the hash pass unchanged,
        // so a value with blanks still needs quotes around it in the script.
        QCOMPARE(FTPService::tclEscape(QStringLiteral("a\\b\"c$d[e]f{g}h\ni\rj;k 'l#")),
                 QStringLiteral("a\\\\b\\\"c\\$d\\[e\\]f\\{g\\}h\\ni\\rj\\;k 'l#"));
    }

    void loginPreamble()
    {
        // The values are awkward on purpose: a scheme and a slash around the host, blanks around
        // the port, a dollar sign in the user name and a quote in the password.
        FTPConfig config{QStringLiteral("sftp://Host.example/"), QStringLiteral(" 2222 "), QStringLiteral("us$er"),
                         QStringLiteral("pa\"ss"), FTPProtocol::sftp};
        const SftpLogin login = sftpLoginScript(config);
        const QStringList lines = login.preamble.split(QLatin1Char('\n'));
        // The checks below pick lines by index. A line added to the preamble shifts them, and this
        // count fails first to point that out.
        QCOMPARE(lines.size(), 22);
        // The password reaches the script through the environment and is moved into a Tcl
        // variable. The variable must be set before the next line removes the entry, and the entry
        // must be gone before spawn, or sftp would inherit it.
        QCOMPARE(lines[0], QStringLiteral("set password $env(VIMBOKELVE_SFTP_PASSWORD)"));
        QCOMPARE(lines[1], QStringLiteral("unset env(VIMBOKELVE_SFTP_PASSWORD)"));
        QCOMPARE(lines[2], QStringLiteral("set accepted \"\""));
        QCOMPARE(lines[4], QStringLiteral("set timeout 15"));
        // The server's key is checked against the application's own list, never accepted unseen.
        QCOMPARE(lines[5], QStringLiteral("spawn sftp -o StrictHostKeyChecking=ask -o \"UserKnownHostsFile=\\\"")
                               + FTPService::knownHostsFile()
                               + QStringLiteral("\\\"\" -o GlobalKnownHostsFile=/dev/null -o UpdateHostKeys=no "
                                                "-o FingerprintHash=sha256 -P 2222 -- us\\$er@Host.example"));
        // The script sends a variable, so the password needs no Tcl escaping. The two dashes keep
        // a password that starts with a dash from being read as an option of send, and \r stands
        // for the Enter key.
        QCOMPARE(lines[11], QStringLiteral("    -nocase -re \"password\" { send -- \"$password\\r\" }"));
        // The exit status is part of a contract: sftpError and the script mappers turn 2 into a
        // failed login.
        QCOMPARE(lines[17], QStringLiteral("    -nocase -re \"permission denied\" { puts \"AUTH_FAILED\"; exit 2 }"));
        config.acceptedHostKey = QStringLiteral("SHA256:abc+/=");
        QVERIFY(sftpLoginScript(config).preamble.contains(QStringLiteral("set accepted \"SHA256:abc+/=\"")));
        // This fingerprint would close the Tcl string and begin a new command. It is replaced by
        // the empty string, the same value as when no key has been accepted.
        config.acceptedHostKey = QStringLiteral("SHA256:x\"; exec rm");
        QVERIFY(sftpLoginScript(config).preamble.contains(QStringLiteral("set accepted \"\"")));
        config.acceptedHostKey.clear();
        // Neither the plain nor the escaped password may appear in the script text.
        QVERIFY(!login.preamble.contains(QStringLiteral("pa\"ss")) && !login.preamble.contains(QStringLiteral("pa\\\"ss")));
        // An empty port falls back to 22 for sftp.
        config.port.clear();
        QVERIFY(sftpLoginScript(config).preamble.contains(QStringLiteral("-P 22 -- ")));
        // An IPv6 host reaches sftp in brackets, which Tcl receives escaped.
        config.host = QStringLiteral("::1");
        QVERIFY(sftpLoginScript(config).preamble.contains(QStringLiteral("@\\[::1\\]")));
        // Here the password is unescaped, because Tcl does not parse the contents of an
        // environment variable.
        QCOMPARE(scriptEnvironment(config).value(QStringLiteral("VIMBOKELVE_SFTP_PASSWORD")), QStringLiteral("pa\"ss"));
    }

    void serverValuesRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        // A host or user that starts with a dash could be taken for an option by the program it is
        // passed to.
        QTest::newRow("option as host") << "-oProxyCommand=touch /tmp/x" << "u";
        QTest::newRow("option as user") << "host" << "-oProxyCommand=x";
        QTest::newRow("space in user") << "host" << "a b";
        QTest::newRow("line feed in host") << "host\nx" << "u";
        // User and host are joined with an at sign, so a second one in the host would make it
        // unclear where the host begins.
        QTest::newRow("user in host") << "evil@host" << "u";
        // The host is judged after the scheme has been removed, which leaves nothing here.
        QTest::newRow("empty host") << "sftp://" << "u";
    }
    void serverValuesRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        const FTPConfig config{host, QString(), user, QStringLiteral("p"), FTPProtocol::sftp};
        QVERIFY_THROWS_EXCEPTION(FTPError, sftpLoginScript(config));
        // The same refusal must also come out of the asynchronous call, as an error in the settled
        // result.
        const FtpSettled result = settleFtp(testConnection(config));
        QVERIFY(!result.ok);
        QCOMPARE(result.ftpError->kind(), FTPError::Kind::ConnectionFailed);
        // A refused value must leave no temporary file behind.
        QVERIFY(publishingTempFiles().isEmpty());
    }

    void sftpWords_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("word");
        QTest::newRow("plain") << "/www/site" << "/www/site";
        QTest::newRow("blank") << "/my folder" << "/my\\ folder";
        // A word is escaped with backslashes and not wrapped in quotes, so quotes inside the name
        // need the same treatment.
        QTest::newRow("quotes and hash") << "a\"b'c#d" << "a\\\"b\\'c\\#d";
        // The closing bracket stays bare, because without an active opening bracket it has no
        // meaning in a pattern.
        QTest::newRow("glob characters") << "x*y?z[1]" << "x\\*y\\?z\\[1]";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        // sftp treats a bang as special at the start of a command line. The word is therefore left
        // alone, and it must follow a command and not stand first.
        QTest::newRow("bang stays inside") << "!cmd" << "!cmd";
        // An empty path needs the pair of quotes, or the argument would disappear from the
        // command.
        QTest::newRow("empty") << "" << "\"\"";
    }
    void sftpWords()
    {
        QFETCH(QString, path);
        QFETCH(QString, word);
        QCOMPARE(sftpWord(path, FTPError::connectionFailed(QStringLiteral("no"))), word);
    }

    void sftpWordsRefuseControlCharacters()
    {
        // sftp reads one command per line, so a line break in a path would begin a second command.
        // Escaping does not help there, so the path is refused, and tab and delete are treated
        // alike.
        for (const QString& bad : {QStringLiteral("a\nb"), QStringLiteral("a\rb"), QStringLiteral("a\tb"),
                                   QString(QStringLiteral("a") + QChar(0x7f))}) {
            QVERIFY_THROWS_EXCEPTION(FTPError, sftpWord(bad, FTPError::connectionFailed(QStringLiteral("no"))));
        }
    }

    void parseListing()
    {
        // A whole session with prompts, banner and echoed commands, from which the parser must
        // pick the listing lines. Size and date columns vary as servers print them, with a clock
        // time or a year, and a question mark may stand for the link count. The line ending in
        // "short" has no name left once the date's three fields are taken.
        const QString transcript = QStringLiteral(
            "spawn sftp -o StrictHostKeyChecking=accept-new -P 22 -- u@h\r\n"
            "u@h's password: \r\n"
            "Connected to h.\r\n"
            "sftp> ls -l /www/\r\n"
            "total 8\r\n"
            "-rw-r--r--    ? u        u             12 Dec 14 14:00 b.txt\r\n"
            "drwxr-xr-x    ? u        u           4096 Dec 14 14:00 my   folder\r\n"
            "-rw-r--r--    1 u        u             12 Mar  4  2023 a.txt\r\n"
            "-rw-r--r--    1 u        u             12 Mar  4  2023 Zeta\r\n"
            "-rw-r--r--    1 u        u             12 Mar  4  2023 alpha\r\n"
            "lrwxrwxrwx    1 u        u              5 Mar  4  2023 link -> a.txt\r\n"
            "drwxr-xr-x    2 u        u           4096 Mar  4  2023 A\r\n"
            "drwxr-xr-x    2 u        u           4096 Mar  4  2023 .\r\n"
            "drwxr-xr-x    2 u        u           4096 Mar  4  2023 ..\r\n"
            "-rw-r--r--    1 u        u             12 Mar  4  2023 My Passwords.txt\r\n"
            "crw-rw-rw-    1 root     root      1,   3 Mar  4  2023 null\r\n"
            "-rw-r--r--@   1 u        u             12 Mar  4  2023 attr.txt\r\n"
            "-rw-r--r-- 1 u u 12 Mar 4 short\r\n"
            "plain-name.txt\r\n"
            "sftp> quit\r\n");
        const QList<RemoteEntry> entries = FTPService::parseListing(transcript);
        QStringList names;
        for (const RemoteEntry& e : entries)
            names << (e.isDirectory ? QStringLiteral("d:") : QStringLiteral("f:")) + e.name;
        // Folders come first, then files, both sorted without regard to case; otherwise Zeta would
        // stand before a.txt. The three blanks in "my   folder" survive, so the name must be cut
        // from the line and not rebuilt from split words. A link counts as a file and keeps its
        // arrow and target in the name.
        QCOMPARE(names, (QStringList{QStringLiteral("d:A"), QStringLiteral("d:my   folder"),
                                     QStringLiteral("f:a.txt"), QStringLiteral("f:alpha"), QStringLiteral("f:b.txt"),
                                     QStringLiteral("f:link -> a.txt"), QStringLiteral("f:Zeta")}));
    }

    // What the sftp transcripts say, read from real and broken transcripts: the folder sftp starts in (none
    // when no usable path is named, so the caller keeps "/") and whether a listed folder is missing.
    void sftpTranscripts_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("workingDirectory"); // empty: none
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("pwd") << QStringLiteral("Connected to h.\r\nsftp> pwd\r\nRemote working directory: /home/ann\r\n"
                                               "sftp> quit\r\n")
                             << QStringLiteral("/home/ann") << false;
        QTest::newRow("spaces in the folder") << QStringLiteral("Remote working directory:   /srv/my site  \r\n")
                                              << QStringLiteral("/srv/my site") << false;
        // A marker with nothing after it does not end the search, so a later line can still supply
        // the folder.
        QTest::newRow("empty first, then a folder")
            << QStringLiteral("Remote working directory:\nRemote working directory: /data\n") << QStringLiteral("/data")
            << false;
        // The folder contains an escape character, so it counts as unusable and the result is
        // none.
        QTest::newRow("control character in the folder")
            << QStringLiteral("Remote working directory: /home/a\x1b[2Jnn\n") << QString() << false;
        // The marker must begin the line, or an echoed command could supply a folder that the
        // server never named.
        QTest::newRow("marker inside a line") << QStringLiteral("sftp> echo Remote working directory: /x\n") << QString()
                                              << false;
        QTest::newRow("nothing") << QString() << QString() << false;
        QTest::newRow("missing folder") << QStringLiteral("sftp> ls -l /www/\r\nCan't ls: \"/www/\" not found\r\n")
                                        << QString() << true;
        QTest::newRow("a name that only mentions it")
            << QStringLiteral("-rw-r--r-- 1 u u 12 Mar 4 2023 Can't ls: \"x\" not found\n") << QString() << false;
    }
    void sftpTranscripts()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, workingDirectory);
        QFETCH(bool, folderMissing);
        // None and an empty string are merged here, so the table can write "none" as an empty
        // cell.
        QCOMPARE(FTPService::sftpWorkingDirectory(transcript).value_or(QString()), workingDirectory);
        QCOMPARE(FTPService::sftpFolderMissing(transcript), folderMissing);
    }

    // An upload script's progress lines count only with the whole marker in front and a count above zero.
    void sentFileCounts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("count"); // 0: not a progress line
        QTest::newRow("progress") << QByteArray("VK_SENT_ab12 3") << 3;
        QTest::newRow("carriage return and spaces") << QByteArray("  VK_SENT_ab12   14 \r") << 14;
        QTest::newRow("another marker") << QByteArray("VK_SENT_ab13 3") << 0;
        // File names appear in the same output, so a marker further along the line is not trusted
        // as progress.
        QTest::newRow("a file name before it") << QByteArray("put x VK_SENT_ab12 3") << 0;
        QTest::newRow("no count") << QByteArray("VK_SENT_ab12") << 0;
        QTest::newRow("zero") << QByteArray("VK_SENT_ab12 0") << 0;
        QTest::newRow("negative") << QByteArray("VK_SENT_ab12 -2") << 0;
        QTest::newRow("text after the count") << QByteArray("VK_SENT_ab12 3 files") << 0;
        // The count 99,999,999,999 does not fit in an int. It must be rejected and not cut down to
        // some other number.
        QTest::newRow("too large") << QByteArray("VK_SENT_ab12 99999999999") << 0;
    }
    void sentFileCounts()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QCOMPARE(FTPService::sentFileCount(line, "VK_SENT_ab12").value_or(0), count);
    }

    void scanFiles()
    {
        QTemporaryDir folder;
        const QString root = folder.path();
        // Creates the parent folders and a one-byte file. A failed QVERIFY in here returns from
        // the lambda alone: the slot is marked as failed but carries on.
        auto write = [&](const QString& relative) {
            QDir().mkpath(QFileInfo(root + QLatin1Char('/') + relative).path());
            QFile file(root + QLatin1Char('/') + relative);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        };
        // Names beginning with a dot are left out at every depth tried here, as are node_modules,
        // __pycache__ and Thumbs.db. A folder called build is ordinary content and stays.
        for (const char* path : {"index.html", "css/site.css", ".env", "node_modules/lib/x.js", ".git/HEAD", "Thumbs.db",
                                 "docs/.hidden", "sub/.env.local", "build/app.js", "__pycache__/m.pyc"})
            write(QString::fromLatin1(path));
        QVERIFY(QFile::link(root + QStringLiteral("/index.html"), root + QStringLiteral("/link.html")));
        QTemporaryDir outside;
        QFile secret(outside.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.close();
        // This link leads out of the project. Following it would add secret.txt, a file that does
        // not belong to the site, to the upload.
        QVERIFY(QFile::link(outside.path(), root + QStringLiteral("/linked-folder")));

        // The slash at the end of the root must not be doubled in the local paths, which the
        // comparison in the loop below would reveal.
        const QList<DeployFile> files = FTPService::scanFiles(root + QLatin1Char('/'));
        QStringList paths;
        for (const DeployFile& f : files) {
            paths << f.relativePath;
            QCOMPARE(f.localPath, root + QLatin1Char('/') + f.relativePath);
        }
        QCOMPARE(paths, (QStringList{QStringLiteral("build/app.js"), QStringLiteral("css/site.css"),
                                     QStringLiteral("index.html")}));

        QTemporaryDir empty;
        // An empty folder is a valid result with no files, while a folder that cannot be read
        // throws. Without that difference a wrong path would look like an empty site.
        QCOMPARE(FTPService::scanFiles(empty.path()), QList<DeployFile>{});
        try {
            FTPService::scanFiles(root + QStringLiteral("/missing"));
            QFAIL("scanned");
        } catch (const FTPError& error) {
            QCOMPARE(error.kind(), FTPError::Kind::ScanFailed);
            QCOMPARE(error.errorDescription(), QStringLiteral("Could not read project folder."));
        }
    }

    void removalPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result"); // the checked path, or the failure's sentence
        const QString top = QStringLiteral("Cannot delete a top-level directory.");
        const QString system = QStringLiteral("Cannot delete system directory.");
        const QString invalid = QStringLiteral("Path contains invalid characters.");
        QTest::newRow("root") << "/" << top;
        // A path needs at least three pieces to be removable, and this one has two.
        QTest::newRow("two pieces") << "/Users/someone" << top;
        // The depth is checked before the list of system folders, so /etc gets the top-level
        // sentence.
        QTest::newRow("system folder itself") << "/etc" << top;
        QTest::newRow("system folder below") << "/var/www/html/old" << system;
        QTest::newRow("usr") << "/usr/local/share/site" << system;
        // The first piece is compared as a whole: "variable" only begins like "var" and is
        // allowed.
        QTest::newRow("look-alike") << "/variable/www/site" << "/variable/www/site";
        QTest::newRow("home") << "/home/someone/www/" << "/home/someone/www";
        QTest::newRow("apostrophe") << "/home/o'neil/www" << invalid;
        QTest::newRow("brackets and semicolon") << "/home/u/a[1];b" << "/home/u/a[1];b";
        // Dot-dot is refused and not resolved. Resolved, this path would be /etc/ssh, although it
        // starts out in a home folder.
        QTest::newRow("dot-dot into system") << "/home/u/../../etc/ssh" << invalid;
        QTest::newRow("dot-dot") << "/home/u/www/.." << invalid;
        // Empty pieces are dropped before counting, which leaves var, www and html: deep enough,
        // but in a system folder.
        QTest::newRow("doubled slashes") << "//var//www//html" << system;
        // Single dots do not count as depth. Only home and u remain, so the path is too short even
        // though five pieces were typed.
        QTest::newRow("dots hide a top folder") << "/home/./././u" << top;
        QTest::newRow("line feed") << "/home/u/a\nb" << invalid;
        QTest::newRow("leading dash") << "-rf/x/y" << "-rf/x/y";
    }
    void removalPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        // Receives either the checked path or the failure's sentence, so one table column covers
        // both outcomes.
        QString actual;
        try {
            actual = checkedRemovalPath(path);
        } catch (const FTPError& error) {
            QCOMPARE(error.kind(), FTPError::Kind::DeleteFailed);
            actual = error.errorDescription();
        }
        QCOMPARE(actual, result);
    }

    void ftpRemovalChecks()
    {
        // The path is judged before a connection is tried. If a bad one slipped through, the call
        // would go on to port 1 on this machine and the result would hardly be one of the two
        // sentences below.
        const FTPConfig config{QStringLiteral("127.0.0.1"), QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("p"),
                               FTPProtocol::ftp};
        // This path has a single piece and would also fail the depth check, so the sentence shows
        // that characters are checked first.
        QCOMPARE(settleFtp(deleteRemoteFolder(QStringLiteral("/a\nb"), config)).description,
                 QStringLiteral("Path contains invalid characters."));
        QCOMPARE(settleFtp(deleteRemoteFolder(QStringLiteral("/www/x"), config)).description,
                 QStringLiteral("Cannot delete a top-level directory."));
    }

    void uploadPlan()
    {
        QCOMPARE(baseFolder(QStringLiteral("  ")), QStringLiteral("/"));
        // The result has a slash at both ends, so a relative file path can be appended directly.
        // Blank input means the server's root.
        QCOMPARE(baseFolder(QStringLiteral("www")), QStringLiteral("/www/"));
        QCOMPARE(baseFolder(QStringLiteral("/www")), QStringLiteral("/www/"));
        QCOMPARE(baseFolder(QStringLiteral("/www/")), QStringLiteral("/www/"));
        const QList<DeployFile> site{{QStringLiteral("index.html"), {}}, {QStringLiteral("css/site.css"), {}}};
        // The base folder itself is on the list, and a parent comes before its child because a
        // server cannot create a folder inside one that does not exist yet.
        QCOMPARE(remoteFoldersFor(site, QStringLiteral("/www/")),
                 (QStringList{QStringLiteral("/www"), QStringLiteral("/www/css")}));
        // The root exists on every server, so nothing has to be created for a file placed directly
        // in it.
        QCOMPARE(remoteFoldersFor({{QStringLiteral("index.html"), {}}}, QStringLiteral("/")), QStringList{});
        // Both files need /a, but it is listed once. The folder /a/b comes from the first file
        // alone.
        QCOMPARE(remoteFoldersFor({{QStringLiteral("a/b/c.txt"), {}}, {QStringLiteral("a/d.txt"), {}}}, QStringLiteral("/")),
                 (QStringList{QStringLiteral("/a"), QStringLiteral("/a/b")}));
    }

    void ftpAddressesAndCredentials()
    {
        FTPConfig config{QStringLiteral("ftp://Example.com/"), QStringLiteral("2121"), QStringLiteral("me"),
                         QStringLiteral("p\"a\\s:s\n"), FTPProtocol::ftp};
        QCOMPARE(ftpAddress(config, QStringLiteral("/www/css/site.css")),
                 QStringLiteral("ftp://Example.com:2121/www/css/site.css"));
        // A hash would start a fragment, a question mark a query, and ";type=i" is FTP's own
        // suffix for the transfer type, so all three must be escaped to stay in the file name.
        // Slashes remain, as they separate folders.
        QCOMPARE(ftpAddress(config, QStringLiteral("/my folder/a#b?c;type=i[1]%.txt")),
                 QStringLiteral("ftp://Example.com:2121/my%20folder/a%23b%3Fc%3Btype%3Di%5B1%5D%25.txt"));
        // The line is written in curl's config syntax, where quotes, backslashes and line feeds
        // need escapes. The colon in the password can stay, because curl splits user and password
        // at the first one.
        QCOMPARE(curlCredentials(config), QByteArray("user = \"me:p\\\"a\\\\s:s\\n\"\n"));
        config.port.clear();
        QCOMPARE(ftpAddress(config, QStringLiteral("/")), QStringLiteral("ftp://Example.com:21/"));
        config.host = QStringLiteral("::1");
        QCOMPARE(ftpAddress(config, QStringLiteral("/www/")), QStringLiteral("ftp://[::1]:21/www/"));
        // The slash would end the host part, so the address would lead to a different server than
        // the text suggests. It is refused, not escaped.
        config.host = QStringLiteral("evil.example/x@h");
        QVERIFY_THROWS_EXCEPTION(FTPError, ftpAddress(config, QStringLiteral("/")));
    }
};

// Starts the tests with a core application and no display. The application object is needed for
// the event loop that waitFor turns.
QTEST_GUILESS_MAIN(TestFtpPieces)
#include "test_ftp_pieces.moc"
