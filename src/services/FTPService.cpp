/*
 * Carries out the remote work: listing, creating and deleting folders, testing a login and
 * uploading files. Each operation branches on the protocol: FTP goes through runCurl, SFTP through
 * an expect script that runExpect writes to a temporary file and runs. Uploads send each file
 * under a temporary name beside its target and rename it when complete; after a file fails,
 * removeLeftover tries to clear that name. During an SFTP upload SentFiles reads the script's
 * output on another thread, for the progress display and to tell which file failed. Failures reach
 * the caller as exceptions, mostly FTPError.
 */
#include "services/FTPService.h"

#include "git/TempFile.h"
#include "platform/ChildProcess.h"

#include <QUrl>
#include <QUuid>
#include <memory>
#include <mutex>
#include <algorithm>

namespace FTPService {
namespace {

// Absolute paths, so the PATH of the environment has no say in which tool runs.
const QString curlPath = QStringLiteral("/usr/bin/curl");
const QString expectPath = QStringLiteral("/usr/bin/expect");

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString unusableName()
{
    // uploadViaSFTP recognises a refused name by an error text that starts with this sentence, so
    // both places have to take it from here.
    return QStringLiteral("Names with line breaks or other control characters can’t be sent to the server.");
}

// The lines after the login that send one command and end the session once its prompt is back.
QString oneCommand(const QString& sendLine)
{
    // The login preamble has already consumed the first prompt, so the prompt awaited here is the
    // one after the command. Reaching it leads to status 0 whatever sftp answered; a caller that
    // needs the answer reads the transcript, as listRemoteFolder does.
    return QStringList{
        sendLine,
        QStringLiteral("expect {"),
        QStringLiteral("    \"sftp>\" { send \"quit\\r\" }"),
        QStringLiteral("    timeout { puts \"TIMEOUT\"; exit 1 }"),
        QStringLiteral("    eof { }"),
        QStringLiteral("}"),
        QStringLiteral("expect eof"),
        QStringLiteral("exit 0"),
    }.join(QLatin1Char('\n'));
}

// An SFTP session of the login and `lines`; an FTPError passes unchanged, anything else becomes connectionFailed.
QCoro::Task<QString> sftpSession(FTPConfig config, std::function<QString()> lines)
{
    try {
        const SftpLogin login = sftpLoginScript(config);
        // lines() is called inside the try, so a path refused while the commands are being built
        // takes the same way out as a failed login. The 20 seconds cover the whole session, login
        // included.
        co_return co_await runExpect(login.preamble + QLatin1Char('\n') + lines(), 20.0, config);
    } catch (const FTPError&) {
        throw;
    } catch (const AppError& error) {
        throw FTPError::connectionFailed(error.errorDescription());
    }
}

bool hasSafeFtpHost(const QString& host)
{
    if (!isSafeServerValue(host))
        return false;
    // The host goes into the address unencoded. Each of these characters would end the host part
    // or shift it: in "a@b", "a" would be read as a user name.
    for (const char c : {'/', '?', '#', '@', '\\'}) {
        if (host.contains(QLatin1Char(c)))
            return false;
    }
    return true;
}

QString curlQuoted(const QString& value)
{
    QString text = value;
    // Backslashes first, or the ones added below would be doubled. Line breaks are escaped because
    // curl's config format ends an option at the end of its line.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Whether the FTP folder `path` is missing: its parent, listed, does not hold it as a folder.
QCoro::Task<bool> ftpFolderMissing(QString path, FTPConfig config)
{
    QString folder = path;
    // Stops at one character, so that "/" itself is not reduced to nothing.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // The root and a path without "/" have no parent that could be asked, so they are not reported
    // as missing.
    if (folder.isEmpty() || folder == QStringLiteral("/") || slash < 0)
        co_return false;
    // "/www/site" splits into "/www" and "site", and "/www" into "/" and "www".
    const QString parent = slash == 0 ? QStringLiteral("/") : folder.left(slash);
    const QString name = folder.mid(slash + 1);
    QList<RemoteEntry> entries;
    bool parentMissing = false;
    try {
        // listRemoteFolder comes back to this function when the parent is refused too, so the
        // question climbs the path. Each round has one piece less and the root ends it.
        entries = co_await listRemoteFolder(parent, config);
    } catch (const FTPError& error) {
        // Another kind of failure, such as a lost connection, leaves the question open, and an
        // open question does not count as missing.
        if (error.kind() != FTPError::Kind::FolderNotFound)
            co_return false;
        parentMissing = true;
    }
    if (parentMissing)
        co_return true;
    // A file of that name does not count, and upper and lower case have to agree.
    co_return std::none_of(entries.begin(), entries.end(),
                           [&](const RemoteEntry& entry) { return entry.isDirectory && entry.name == name; });
}

QString ftpAddress(const FTPConfig& config, const QString& path)
{
    const QString host = normalizedHost(config.host);
    if (!hasSafeFtpHost(host))
        throw FTPError::connectionFailed(
            QStringLiteral("The server settings contain characters that can’t be used. Check the host."));
    const QString portText = port(config.port, QStringLiteral("21"));
    // The path follows the port directly, so it has to begin with "/". Slashes stay and the rest
    // is percent-encoded: "/my site" on the default port gives ":21/my%20site" after the host.
    return QStringLiteral("ftp://") + host + QLatin1Char(':') + portText
        + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

QByteArray curlCredentials(const FTPConfig& config)
{
    // One line of curl's config format. curl splits the pair at the first colon, so the password
    // may contain colons.
    return (QStringLiteral("user = ") + curlQuoted(config.username + QLatin1Char(':') + config.password)
            + QLatin1Char('\n'))
        .toUtf8();
}

QCoro::Task<QString> runCurl(QStringList args, double timeoutSeconds, FTPConfig config, ErrorMapper errorMapper,
                             FtpEncryption encryption)
{
    CommandInput input;
    // Credentials travel on standard input, read through "--config -" below, and so do not show
    // among the arguments in a process list.
    input.standardInput = curlCredentials(config);
    // Explicit TLS: asked for on every connection, used whenever the server offers it (the certificate checked).
    // --show-error: a failure's reason reaches standard error even where the call is silent.
    QStringList full{QStringLiteral("--globoff"), QStringLiteral("--show-error"),
                     encryption == FtpEncryption::required ? QStringLiteral("--ssl-reqd") : QStringLiteral("--ssl")};
    // The caller's arguments follow the common ones. --globoff matters for them: without it curl
    // would read brackets and braces in an address or a -T file name as patterns.
    full += args;
    full << QStringLiteral("--config") << QStringLiteral("-");
    // A caller without a mapper of its own gets curlError.
    co_return co_await runCommand(curlPath, full, timeoutSeconds, errorMapper ? errorMapper : curlError, input);
}

QCoro::Task<bool> offersEncryption(FTPConfig config)
{
    // curl's status when the server refuses to start TLS.
    constexpr int tlsRefused = 64;
    // The probe lists the root with TLS required. The mapper turns the one status of interest into
    // an error with the text "no TLS", which the handler below looks for; both have to use the
    // same text.
    bool refused = false;
    try {
        co_await runCurl({QStringLiteral("--list-only"), ftpAddress(config, QStringLiteral("/")),
                          QStringLiteral("--connect-timeout"), QStringLiteral("10"), QStringLiteral("-s")},
                         15.0, config,
                         [](int status, const QString& output) {
                             return status == tlsRefused ? FTPError::connectionFailed(QStringLiteral("no TLS"))
                                                         : curlError(status, output);
                         },
                         FtpEncryption::required);
    } catch (const FTPError& error) {
        // A wrong password or an unreachable host says nothing about encryption, so it goes on to
        // the caller instead of counting as a no.
        if (!(error == FTPError::connectionFailed(QStringLiteral("no TLS"))))
            throw;
        refused = true;
    }
    co_return !refused;
}

QCoro::Task<QString> runExpect(QString script, double timeoutSeconds, FTPConfig config, QString prefix,
                               ErrorMapper errorMapper, std::function<void(QByteArrayView)> onOutput)
{
    // A local of the coroutine, so the guard outlives the wait for expect, which reads the script
    // from this file. Mode 0600 keeps other users from reading it.
    const TempFile::Guard file(TempFile::createSecure(prefix, QStringLiteral("expect"), script, 0600));
    CommandInput input;
    input.environment = scriptEnvironment(config);
    input.onOutput = std::move(onOutput);
    co_return co_await runCommand(expectPath, {file.path()}, timeoutSeconds, std::move(errorMapper), input);
}

QCoro::Task<QList<RemoteEntry>> listRemoteFolder(QString path, FTPConfig config)
{
    // The slash asks for the folder's contents, and on SFTP it also completes the prefix that
    // parseListing strips from each name.
    const QString folder = withTrailingSlash(path);
    QList<RemoteEntry> entries;
    if (config.ftpProtocol == FTPProtocol::sftp) {
        const QString output = co_await sftpSession(config, [&] {
            return oneCommand(QStringLiteral("send \"ls -l ")
                              + sftpSendWord(folder, FTPError::connectionFailed(unusableName()))
                              + QStringLiteral("\\r\""));
        });
        // Checked before parsing, because the transcript of a missing folder would otherwise come
        // out as an empty folder.
        if (sftpFolderMissing(output))
            throw FTPError::folderNotFound(path);
        // sftp prints each entry of a listed folder with the folder in front of its name.
        entries = parseListing(output, folder);
        co_return entries;
    }
    // curl's status when the server refuses to change into the folder (missing, or not allowed) or finds no file.
    const auto refusedFolder = [path](int status, const QString& output) {
        return status == 9 || status == 78 ? FTPError::folderNotFound(path) : curlError(status, output);
    };
    // The refusal is only noted in the handler, since C++ does not allow co_await inside a catch
    // block and finding the cause takes another request.
    bool refused = false;
    try {
        entries = parseListing(co_await runCurl({ftpAddress(config, folder), QStringLiteral("--connect-timeout"),
                                                 QStringLiteral("10"), QStringLiteral("-s")},
                                                15.0, config, refusedFolder));
    } catch (const FTPError& error) {
        if (error.kind() != FTPError::Kind::FolderNotFound)
            throw;
        refused = true;
    }
    // The reply doesn't say which: the folder is missing unless its parent lists it.
    if (refused) {
        // Asks for the parent's listing, so a refused folder costs at least one more connection.
        const bool missing = co_await ftpFolderMissing(path, config);
        throw missing ? FTPError::folderNotFound(path)
                      : FTPError::connectionFailed(QStringLiteral("Access denied by server."));
    }
    co_return entries;
}

QCoro::Task<void> createRemoteFolder(QString path, FTPConfig config)
{
    if (config.ftpProtocol == FTPProtocol::sftp) {
        co_await sftpSession(config, [&] {
            return oneCommand(QStringLiteral("send \"mkdir ")
                              + sftpSendWord(path, FTPError::connectionFailed(unusableName())) + QStringLiteral("\\r\""));
        });
    } else {
        // curl has no command for just making a folder. Listing an address that ends in "/" with
        // --ftp-create-dirs creates the folder, and missing parents, on the way in. The listing
        // itself is not used.
        co_await runCurl({ftpAddress(config, path + QLatin1Char('/')), QStringLiteral("--ftp-create-dirs"),
                          QStringLiteral("--connect-timeout"), QStringLiteral("10"), QStringLiteral("-s"),
                          QStringLiteral("--list-only")},
                         15.0, config);
    }
}

QCoro::Task<QString> remoteWorkingDirectory(FTPConfig config)
{
    // For FTP the answer is fixed and no connection is made.
    if (config.ftpProtocol != FTPProtocol::sftp)
        co_return QStringLiteral("/");
    QString output;
    try {
        output = co_await sftpSession(config, [] { return oneCommand(QStringLiteral("send \"pwd\\r\"")); });
    } catch (const AppError&) {
        co_return QStringLiteral("/");
    }
    co_return sftpWorkingDirectory(output).value_or(QStringLiteral("/"));
}

QCoro::Task<void> testConnection(FTPConfig config)
{
    if (config.ftpProtocol == FTPProtocol::sftp) {
        // The login preamble is the actual test. Once the prompt has appeared, only leaving is
        // left to do.
        co_await sftpSession(config, [] {
            return QStringList{QStringLiteral("send \"quit\\r\""), QStringLiteral("expect eof"), QStringLiteral("exit 0")}
                .join(QLatin1Char('\n'));
        });
    } else {
        // Listing the names in the root makes curl connect and log in; the output is dropped.
        co_await runCurl({QStringLiteral("--list-only"), ftpAddress(config, QStringLiteral("/")),
                          QStringLiteral("--connect-timeout"), QStringLiteral("10"), QStringLiteral("-s")},
                         15.0, config);
    }
}

QString checkedRemovalPath(const QString& path)
{
    const QString invalid = QStringLiteral("Path contains invalid characters.");
    // Normalised first, so that "//" and "." cannot hide where the path leads.
    QStringList pieces;
    // "/home//ann/./site" yields the pieces "home", "ann" and "site".
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QStringLiteral("."))
            continue;
        pieces << piece;
    }
    // Two pieces, as in "/home/ann", are refused; "/home/ann/site" has three and goes on.
    if (pieces.size() < 3)
        throw FTPError::deleteFailed(QStringLiteral("Cannot delete a top-level directory."));
    const QString normalised = (path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString())
        + pieces.join(QLatin1Char('/'));
    static const QStringList systemFolders{
        QStringLiteral("/etc"),  QStringLiteral("/usr"),     QStringLiteral("/var"),  QStringLiteral("/bin"),
        QStringLiteral("/sbin"), QStringLiteral("/System"),  QStringLiteral("/Library"), QStringLiteral("/tmp"),
        QStringLiteral("/private"), QStringLiteral("/boot"), QStringLiteral("/dev"),  QStringLiteral("/proc"),
        QStringLiteral("/sys"),  QStringLiteral("/opt")};
    // The added "/" limits the match to whole names: "/etc/a/b" is refused, "/etcetera/a/b" is
    // not. "/etc" alone has already failed the count above.
    for (const QString& system : systemFolders) {
        if (normalised.startsWith(system + QLatin1Char('/')))
            throw FTPError::deleteFailed(QStringLiteral("Cannot delete system directory."));
    }
    // The result is placed between single quotes in a command for the remote shell, where a quote
    // in the path would end the argument early.
    for (const QChar c : normalised) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            throw FTPError::deleteFailed(invalid);
    }
    // Looks at whole pieces, so a name such as "a..b" stays allowed.
    if (pieces.contains(QStringLiteral("..")))
        throw FTPError::deleteFailed(invalid);
    return normalised;
}

QCoro::Task<void> deleteRemoteFolder(QString path, FTPConfig config)
{
    if (config.ftpProtocol == FTPProtocol::sftp) {
        // The command is built from this normalised result and not from the path as given.
        const QString target = checkedRemovalPath(path);
        // Only port, username and host are taken from it, already escaped for Tcl; its preamble
        // starts sftp, while this script starts ssh.
        const SftpLogin login = sftpLoginScript(config);
        const QString variable = QString::fromLatin1(passwordVariable);
        // The removal command passes three readers: Tcl undoes its escaping, ssh hands the text on
        // as one argument, and the remote shell reads the path inside the single quotes. The first
        // "--" ends ssh's options, the second those of rm.
        QStringList lines{
            QStringLiteral("set password $env(%1)").arg(variable),
            QStringLiteral("unset env(%1)").arg(variable),
            hostKeyVariables(config),
            QStringLiteral("set timeout 30"),
            QStringLiteral("spawn ssh ") + hostKeyOptions() + QStringLiteral(" -p ") + login.port
                + QStringLiteral(" -- ") + login.username + QLatin1Char('@') + login.host
                + QStringLiteral(" \"rm -rf -- '") + tclEscape(target) + QStringLiteral("'\""),
            QStringLiteral("expect {"),
        };
        lines += hostKeyBranches();
        // Item 3 of the list that expect's wait returns is the exit status of ssh, which is that
        // of the remote command. A failed rm thus becomes the script's own status, for
        // deleteScriptError to read.
        const QString script = (lines + QStringList{
            QStringLiteral("    -nocase -re \"password\" { send -- \"$password\\r\" }"),
            QStringLiteral("    timeout { exit 1 }"),
            // Logged in without a password (a key): the command has run; its status decides.
            QStringLiteral("    eof { catch wait result; exit [lindex $result 3] }"),
            QStringLiteral("}"),
            QStringLiteral("expect {"),
            QStringLiteral("    eof { }"),
            QStringLiteral("    -nocase -re \"permission denied\" { exit 2 }"),
            QStringLiteral("    -nocase -re \"authentication failed\" { exit 2 }"),
            QStringLiteral("    timeout { exit 1 }"),
            QStringLiteral("}"),
            QStringLiteral("catch wait result"),
            QStringLiteral("exit [lindex $result 3]"),
        }).join(QLatin1Char('\n'));
        try {
            co_await runExpect(script, 35.0, config, QStringLiteral("vimbokelve_rmdir"), deleteScriptError);
        } catch (const FTPError&) {
            throw;
        } catch (const TempFileError&) {
            throw;
        } catch (const AppError& error) {
            throw FTPError::deleteFailed(QStringLiteral("Could not delete folder: ") + error.errorDescription());
        }
        co_return;
    }

    // The path goes into an FTP command as it stands, and a line break would end that command and
    // begin another.
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
        throw FTPError::deleteFailed(QStringLiteral("Path contains invalid characters."));
    // The same lower limit as for SFTP: at least three pieces.
    if (path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() < 3)
        throw FTPError::deleteFailed(QStringLiteral("Cannot delete a top-level directory."));
    try {
        // curl needs an address, so the root is listed; the quoted RMD is sent before that
        // listing, and if the server refuses it the whole call fails.
        co_await runCurl({ftpAddress(config, QStringLiteral("/")), QStringLiteral("-Q"), QStringLiteral("RMD ") + path,
                          QStringLiteral("--connect-timeout"), QStringLiteral("10"), QStringLiteral("-s")},
                         15.0, config);
    } catch (const AppError& error) {
        throw FTPError::deleteFailed(error.errorDescription());
    }
}

QString baseFolder(const QString& remotePath)
{
    // The result begins and ends with "/", so a relative path can be appended directly: " www "
    // becomes "/www/", and a blank value "/".
    QString base = remotePath.trimmed();
    if (base.isEmpty())
        return QStringLiteral("/");
    if (!base.startsWith(QLatin1Char('/')))
        base.prepend(QLatin1Char('/'));
    return withTrailingSlash(base);
}

QStringList remoteFoldersFor(const QList<DeployFile>& files, const QString& base)
{
    QStringList folders;
    for (const DeployFile& file : files) {
        QString folder = base + file.relativePath;
        // Each round cuts the last piece. With the base "/www/", "css/img/a.png" adds
        // "/www/css/img", "/www/css" and "/www", and the loop ends at "/".
        for (;;) {
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash > 0 ? folder.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
            if (folder.isEmpty() || folder == QStringLiteral("/") || folder == QStringLiteral("."))
                break;
            if (!folders.contains(folder))
                folders << folder;
        }
    }
    // Parents have to come before children, because sftp's mkdir makes one level at a time. Depth
    // is the number of pieces: "/www" splits into two, "/www/css" into three.
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return a.split(QLatin1Char('/')).size() < b.split(QLatin1Char('/')).size();
    });
    return folders;
}

namespace {

// A run that still moves is never cut short by its length: stalls end it (curl's speed limit, the script's
// waits). This bound only ends a tool that hangs in a way neither sees.
constexpr double runBackstopSeconds = 6 * 60 * 60;

// Where a file goes up before it is renamed into place: a hidden name beside it.
struct PartPath {
    QString name;     // the file's own name
    QString partName; // the name it goes up under
    QString partPath; // the full remote path of the part
};

PartPath partPathFor(const QString& remotePath)
{
    const qsizetype slash = remotePath.lastIndexOf(QLatin1Char('/'));
    PartPath part;
    part.name = remotePath.mid(slash + 1);
    // "/www/main.css" goes up as "/www/.main.css.vkpart-" plus twelve random hex digits, so a part
    // from another run is not hit. It stays in the same folder because the FTP rename uses bare
    // names there.
    part.partName = QLatin1Char('.') + part.name + QStringLiteral(".vkpart-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    part.partPath = remotePath.left(slash + 1) + part.partName;
    return part;
}

// Removes what a failed upload left under a part name, as far as the server still lets it; failures are dropped.
QCoro::Task<> removeLeftover(QString partPath, FTPConfig config)
{
    // sftp is given the full path, while curl gets the folder in the address and the bare name in
    // DELE.
    const qsizetype slash = partPath.lastIndexOf(QLatin1Char('/'));
    try {
        if (config.ftpProtocol == FTPProtocol::sftp) {
            co_await sftpSession(config, [&] {
                return oneCommand(QStringLiteral("send \"rm ")
                                  + sftpSendWord(partPath, FTPError::connectionFailed(unusableName()))
                                  + QStringLiteral("\\r\""));
            });
        } else {
            // "-": after the folder's listing, in the folder.
            co_await runCurl({ftpAddress(config, partPath.left(slash + 1)), QStringLiteral("--list-only"),
                              QStringLiteral("--connect-timeout"), QStringLiteral("10"), QStringLiteral("-s"),
                              QStringLiteral("-Q"), QStringLiteral("-DELE ") + partPath.mid(slash + 1)},
                             20.0, config);
        }
    } catch (...) {
    }
}

// Counts the files an upload script reports as sent: one line "<marker> <count>" after each file. The marker
// holds a random part, so no file name or server message can pass for it.
class SentFiles {
public:
    // m_failedMarker is built from m_marker, because the parameter has been moved from by then.
    // This relies on m_marker being declared first.
    SentFiles(QByteArray marker, int total, Progress progress)
        : m_marker(std::move(marker)), m_failedMarker(m_marker + "_FAILED"), m_total(total),
          m_progress(std::move(progress))
    {
    }

    // On the reader thread: reports each count on the GUI thread, before the run resumes.
    void take(QByteArrayView bytes)
    {
        // Output arrives on the reader thread while the counts may be asked for from another, so
        // the members that change are used under this lock.
        std::lock_guard guard(m_lock);
        // A chunk may end in the middle of a line. If "… 1" and "2" plus a line break arrive
        // separately, the count is 12, not 1, so only complete lines are read.
        m_pending.append(bytes.data(), bytes.size());
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // The script counts files from 1 and m_failed from 0. The first report stands; numbers
            // above the total are ignored.
            if (const std::optional<int> failed = sentFileCount(QByteArrayView(m_pending).first(end), m_failedMarker);
                failed && *failed <= m_total && !m_failed)
                m_failed = *failed - 1;
            // A failure line starts with m_marker too, but what follows it is "_FAILED 3" and no
            // number, so it is not taken for a sent file.
            const std::optional<int> count = sentFileCount(QByteArrayView(m_pending).first(end), m_marker);
            m_pending.remove(0, end + 1);
            // Counts may only rise, so a repeated line causes no second report.
            if (!count || *count <= m_sent || *count > m_total)
                continue;
            m_sent = *count;
            // The last count is held back: uploadViaSFTP reports the total itself, once the whole
            // run has succeeded. The posted call carries copies and does not touch this object,
            // which may be gone by then.
            if (m_progress && m_sent < m_total)
                ChildProcess::postToGuiThread([progress = m_progress, count = m_sent, total = m_total] {
                    progress(count, total);
                });
        }
    }

    int sent()
    {
        std::lock_guard guard(m_lock);
        return m_sent;
    }

    // The index of the file the script reported as failed, else that of the file after the last one sent.
    int failed()
    {
        std::lock_guard guard(m_lock);
        // Equals the total when all files were sent, so it has to be checked before it is used as
        // an index.
        return m_failed.value_or(m_sent);
    }

private:
    std::mutex m_lock;
    QByteArray m_marker;
    QByteArray m_failedMarker;
    // Counted from 0, unlike the number in the script's line.
    std::optional<int> m_failed;
    // What has arrived since the last line break.
    QByteArray m_pending;
    int m_total;
    int m_sent = 0;
    Progress m_progress;
};

} // namespace

QCoro::Task<void> uploadViaSFTP(QList<DeployFile> files, QString remotePath, FTPConfig config, Progress progress)
{
    const QString base = baseFolder(remotePath);
    const int total = int(files.size());
    const QStringList folders = remoteFoldersFor(files, base);
    if (progress)
        progress(0, total);
    const QString marker = QStringLiteral("VK_SENT_") + QUuid::createUuid().toString(QUuid::Id128);
    // Shared with the output callback, which holds its own reference as long as the run needs it.
    auto sent = std::make_shared<SentFiles>(marker.toLatin1(), total, progress);
    // Chosen before the script is built, since the same names are needed again for removing a
    // leftover.
    QList<PartPath> parts;
    for (const DeployFile& file : files)
        parts << partPathFor(base + file.relativePath);
    std::optional<FTPError> fileFailure;
    try {
        const SftpLogin login = sftpLoginScript(config);
        const FTPError refusal = FTPError::uploadFailed(unusableName());
        // Replaces the login's 15 seconds: from here on each wait may last as long as a stalled
        // upload is tolerated.
        QStringList lines{QStringLiteral("set timeout %1").arg(uploadStallSeconds)};
        for (const QString& folder : folders) {
            // Only the next prompt is awaited, not success, because mkdir also fails for a folder
            // that exists. A folder that is really lacking shows when the first file is put into
            // it.
            lines << QStringLiteral("send \"mkdir ") + sftpSendWord(folder, refusal) + QStringLiteral("\\r\"")
                  << QStringLiteral("expect \"sftp>\"");
        }
        for (int i = 0; i < total; ++i) {
            const DeployFile& file = files[i];
            // The file's number and how it failed (uploadScriptError reads the status).
            const auto failed = [&](int status) {
                // The line break in front puts the marker at the start of a line, the only place
                // sentFileCount looks for it. Status 3 stands for a refused put, 8 for a refused
                // rename, 6 for a stall and 7 for a connection that ended.
                return QStringLiteral("{ puts \"\\n%1_FAILED %2\"; exit %3 }").arg(marker).arg(i + 1).arg(status);
            };
            // Sent under the part name and renamed over the old file (sftp's rename replaces it), so the site
            // holds the old file or the new one, never half of one. The echoed command line is read first, so
            // that a file name cannot pass for sftp's answer; each progress line restarts the stall wait.
            lines << QStringLiteral("send \"put ") + sftpSendWord(file.localPath, refusal) + QLatin1Char(' ')
                    + sftpSendWord(parts[i].partPath, refusal) + QStringLiteral("\\r\"")
                  << QStringLiteral("expect \"\\n\"")
                  << QStringLiteral("expect {")
                  << QStringLiteral("    -re \"(remote open|dest open|Couldn't |: Permission denied|: Failure)\" ")
                        + failed(3)
                  << QStringLiteral("    -re {[0-9]+%} { exp_continue }")
                  << QStringLiteral("    \"sftp>\" { }")
                  << QStringLiteral("    timeout ") + failed(6)
                  << QStringLiteral("    eof ") + failed(7)
                  << QStringLiteral("}")
                  << QStringLiteral("send \"rename ") + sftpSendWord(parts[i].partPath, refusal) + QLatin1Char(' ')
                    + sftpSendWord(base + file.relativePath, refusal) + QStringLiteral("\\r\"")
                  << QStringLiteral("expect \"\\n\"")
                  << QStringLiteral("expect {")
                  << QStringLiteral("    -re \"(Couldn't |: Permission denied|: Failure|No such file)\" ")
                        + failed(8)
                  << QStringLiteral("    \"sftp>\" { puts \"\\n%1 %2\"; flush stdout }").arg(marker).arg(i + 1)
                  << QStringLiteral("    timeout ") + failed(6)
                  << QStringLiteral("    eof ") + failed(7)
                  << QStringLiteral("}");
        }
        // Reached only when each file has passed both its put and its rename, as the failing
        // branches leave the script earlier.
        lines << QStringLiteral("send \"quit\\r\"") << QStringLiteral("expect eof") << QStringLiteral("exit 0");
        co_await runExpect(login.preamble + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                           runBackstopSeconds, config, QStringLiteral("vimbokelve_sftp"), uploadScriptError,
                           [sent](QByteArrayView bytes) { sent->take(bytes); });
    } catch (const FTPError& error) {
        // Other kinds, such as a refused login, do not concern a single file and go on unchanged.
        if (error.kind() != FTPError::Kind::UploadFailed)
            throw;
        // Kept for after the handler, because removing the leftover needs co_await, which a catch
        // block does not allow.
        fileFailure.emplace(error);
    } catch (const TempFileError&) {
        throw;
    } catch (const AppError& error) {
        throw FTPError::uploadFailed(QStringLiteral("SFTP upload failed: ") + error.errorDescription());
    }
    if (fileFailure) {
        const int failed = sent->failed();
        // A refused name is thrown while the script is still being built. Nothing has been sent
        // then, so there is no leftover to remove and no file number to blame.
        if (failed < total && !fileFailure->text().startsWith(unusableName())) {
            // Done before the throw; a failure in here is swallowed, so the upload's own error is
            // the one that is reported.
            co_await removeLeftover(parts[failed].partPath, config);
            throw FTPError::uploadFailed(QStringLiteral("Failed to upload ") + files[failed].relativePath
                                         + QStringLiteral(": ") + fileFailure->errorDescription());
        }
        throw *fileFailure;
    }
    if (progress)
        progress(total, total);
}

QCoro::Task<void> uploadViaFTP(QList<DeployFile> files, QString remotePath, FTPConfig config, Progress progress)
{
    const QString base = baseFolder(remotePath);
    const int total = int(files.size());
    for (int i = 0; i < total; ++i) {
        // i files are finished at this point, so the first report is 0 and the total is reported
        // only after the loop.
        if (progress)
            progress(i, total);
        const DeployFile& file = files[i];
        // The names go into FTP commands: a line break there would be a command of its own.
        if (!isSendablePath(base + file.relativePath))
            throw FTPError::uploadFailed(unusableName());
        // A new part name for each file; the one curl call below stores it and renames it.
        const PartPath part = partPathFor(base + file.relativePath);
        bool sent = false;
        std::optional<FTPError> failure;
        // curl gives up when less than one byte per second arrives for uploadStallSeconds, so a
        // slow upload goes on and a stalled one ends. The "-" before RNFR and RNTO has them sent
        // after the transfer.
        try {
            // Stored under the part name, then renamed over the old file in the same session: the site holds the
            // old file or the new one, never half of one. RNFR and RNTO run in the file's folder.
            co_await runCurl({QStringLiteral("-T"), file.localPath, ftpAddress(config, part.partPath),
                              QStringLiteral("--ftp-create-dirs"), QStringLiteral("--connect-timeout"),
                              QStringLiteral("15"), QStringLiteral("-s"), QStringLiteral("--speed-limit"),
                              QStringLiteral("1"), QStringLiteral("--speed-time"),
                              QString::number(uploadStallSeconds), QStringLiteral("-Q"),
                              QStringLiteral("-RNFR ") + part.partName, QStringLiteral("-Q"),
                              QStringLiteral("-RNTO ") + part.name},
                             runBackstopSeconds, config, curlUploadError);
            // Reached only if the store and both rename commands went through, since curl also
            // fails on a refused quoted command.
            sent = true;
        } catch (const FTPError& error) {
            // A refused login is the same one sentence for every file, as over SFTP.
            if (error.kind() == FTPError::Kind::AuthenticationFailed)
                throw;
            // Stored instead of thrown, so that the leftover can be removed outside the handler.
            failure.emplace(FTPError::uploadFailed(QStringLiteral("Failed to upload ") + file.relativePath
                                                   + QStringLiteral(": ") + error.errorDescription()));
        } catch (const AppError& error) {
            failure.emplace(FTPError::uploadFailed(QStringLiteral("Failed to upload ") + file.relativePath
                                                   + QStringLiteral(": ") + error.errorDescription()));
        }
        if (!sent) {
            // The first failed file ends the upload; files renamed before it stay in place on the
            // server.
            co_await removeLeftover(part.partPath, config);
            throw *failure;
        }
    }
    if (progress)
        progress(total, total);
}

} // namespace FTPService
