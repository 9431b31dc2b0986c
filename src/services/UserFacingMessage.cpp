/*
 * Turns an exception into a short text for the screen. userFacingMessage() finds the concrete type
 * of the error and passes it to the function for that family, which chooses a sentence by the
 * error's kind or code; an error without such a function is shown by its own description. Git
 * errors, those descriptions and some of the publishing details also go through plainDetail(),
 * which strips tool prefixes and looks for known system texts in kRawTexts. A null exception
 * pointer, or a thrown object that is no std::exception, gives fallbackErrorMessage.
 */
#include "services/UserFacingMessage.h"

#include "git/GitError.h"
#include "services/AIService.h"
#include "services/FTPError.h"
#include "services/GitHubService.h"
#include "services/HttpClient.h"


namespace {
// Plain sentences for the raw texts that the system and the transfer tools give, most particular first.
struct RawText {
    // Searched for anywhere in a detail, without regard to case.
    QLatin1String raw;
    const char16_t* plain;
    // Read by publishMessage(): when true the plain sentence stands alone, when false it follows
    // "Couldn’t connect to your server."
    bool answer = true; // an answer to a request: the connection was made
};
// The first match wins, so the order matters. "Couldn't read directory: Permission denied"
// contains the raw text of three entries and has to meet the longest before "Couldn't read
// directory" or "Permission denied".
const RawText kRawTexts[] = {
    {QLatin1String("Couldn't read directory: No such file or directory"), u"That folder isn’t on the server."},
    {QLatin1String("Couldn't read directory: Permission denied"), u"The server doesn’t let you open that folder."},
    {QLatin1String("Couldn't read directory"), u"The server couldn’t open that folder."},
    {QLatin1String("No such file or directory"), u"A file or folder VimboKelve needs isn’t there any more."},
    {QLatin1String("Permission denied"), u"You don’t have permission to do that."},
    {QLatin1String("No space left on device"), u"The disk is full."},
    {QLatin1String("Connection reset by peer"), u"The server closed the connection.", false},
    {QLatin1String("Broken pipe"), u"The connection was cut off.", false},
};

// The tools' prefixes that say only that something failed.
const QLatin1String kToolPrefixes[] = {QLatin1String("SFTP error: "), QLatin1String("SFTP upload failed: "),
                                       QLatin1String("File upload failed. ")};

// The pointer leads into the static table, so it stays valid and is not to be deleted. Null means
// that no entry matched.
const RawText* rawText(const QString& detail)
{
    for (const RawText& text : kRawTexts) {
        if (detail.contains(text.raw, Qt::CaseInsensitive))
            return &text;
    }
    return nullptr;
}

// `detail` without the tools' prefixes, as the plain sentence of the table when it is a raw system text.
QString plainDetail(QString detail)
{
    // Repeats until a whole pass strips nothing, since prefixes can be stacked in any order. "SFTP
    // upload failed: SFTP error: Broken pipe" loses the first in one pass and the second in the
    // next, and the table then gives "The connection was cut off." Each removal shortens the text,
    // so the loop ends.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (QLatin1String prefix : kToolPrefixes) {
            if (detail.startsWith(prefix)) {
                detail.remove(0, prefix.size());
                stripped = true;
            }
        }
    }
    // A match replaces the whole detail: "a.txt: Permission denied" becomes "You don’t have
    // permission to do that.", without the file name.
    if (const RawText* text = rawText(detail))
        return QString::fromUtf16(text->plain);
    return detail;
}
}

const QString fallbackErrorMessage
    = QStringLiteral("Something unexpected went wrong. Try again, or restart VimboKelve if this keeps happening.");

QString gitHubMessage(const GitHubError& error)
{
    using Kind = GitHubError::Kind;
    switch (error.kind()) {
    case Kind::NetworkError:
        // Within NetworkError a rate limit can be told only by its wording; lower-casing lets
        // "Rate limit" match too.
        if (error.text().toLower().contains(QLatin1String("rate limit")))
            return QStringLiteral("GitHub is getting too many requests right now. Wait a moment and try again.");
        return QStringLiteral("Can\u2019t reach GitHub right now. Check your internet connection and try again.");
    case Kind::ApiError: return error.text().isEmpty() ? fallbackErrorMessage : error.text();
    case Kind::InvalidToken:
        return QStringLiteral("VimboKelve can\u2019t connect to your cloud account. Your access key may have expired. "
                              "Go to Settings and reconnect GitHub.");
    case Kind::InsufficientScope:
        return QStringLiteral("VimboKelve doesn\u2019t have permission to do that on GitHub. Check that your token "
                              "has the \u2018repo\u2019 scope.");
    case Kind::NotFound:
        return QStringLiteral("This GitHub project couldn\u2019t be found. It may have been deleted or renamed.");
    case Kind::RepoAlreadyExists:
        return QStringLiteral("A project with this name already exists on GitHub. Try a different name.");
    case Kind::InvalidResponse:
    case Kind::UnexpectedResponse: return QStringLiteral("Got an unexpected response from GitHub. Try again in a moment.");
    case Kind::ServerError: return QStringLiteral("GitHub is temporarily unavailable. Try again in a moment.");
    }
    return fallbackErrorMessage;
}

QString publishMessage(const FTPError& error)
{
    using Kind = FTPError::Kind;
    const QString& detail = error.text();
    switch (error.kind()) {
    case Kind::ConnectionFailed: {
        if (detail.isEmpty())
            return QStringLiteral("Couldn\u2019t connect to your server. Check the address and try again.");
        // The server answered: its answer alone, never that it couldn't be reached.
        if (const RawText* text = rawText(detail); text && text->answer)
            return QString::fromUtf16(text->plain);
        // Reached by texts not in the table and by those whose `answer` is false: "Broken pipe"
        // gives "Couldn’t connect to your server. The connection was cut off."
        return QStringLiteral("Couldn\u2019t connect to your server. ") + plainDetail(detail);
    }
    case Kind::UploadFailed: {
        if (detail.isEmpty())
            return QStringLiteral("Upload failed. Check your server connection and try again.");
        // "Failed to upload <file>: <reason>" says once which file and why.
        static const QLatin1String fileFailure("Failed to upload ");
        // The search starts behind the 17 characters of the prefix. In "Failed to upload a.txt:
        // Permission denied" the colon is at 22, so the name is the 5 characters from 17 and the
        // reason begins at 24. Without a colon indexOf() gives -1 and the general wording below is
        // used.
        const qsizetype colon = detail.indexOf(QLatin1String(": "), fileFailure.size());
        if (detail.startsWith(fileFailure) && colon > 0)
            return QStringLiteral("Couldn\u2019t upload \u201c") + detail.mid(fileFailure.size(), colon - fileFailure.size())
                + QStringLiteral("\u201d. ") + plainDetail(detail.mid(colon + 2));
        const QString plain = plainDetail(detail);
        // Equal texts mean that no prefix was stripped and no table entry matched, so the detail
        // follows a colon as the reason. A text that plainDetail() changed follows a full stop
        // instead.
        return plain == detail ? QStringLiteral("Upload failed: ") + detail
                               : QStringLiteral("Upload failed. ") + plain;
    }
    case Kind::DeleteFailed:
        return detail.isEmpty() ? QStringLiteral("Couldn\u2019t delete that folder. You may not have permission.")
                                : QStringLiteral("Couldn\u2019t delete that folder: ") + detail;
    case Kind::ScanFailed:
        return detail.isEmpty() ? QStringLiteral("Couldn\u2019t read your project files. Check that the folder is accessible.")
                                : QStringLiteral("Couldn\u2019t read your project files: ") + detail;
    case Kind::AuthenticationFailed:
        return QStringLiteral("Your server username or password isn\u2019t working. Double-check your credentials and "
                              "try again.");
    case Kind::Timeout:
        return QStringLiteral("The server took too long to respond. Check your host and port, then try again.");
    case Kind::FolderNotFound:
        // For this kind the detail is the folder's name and not a reason.
        return QString::fromUtf16(u"The folder “") + detail + QString::fromUtf16(u"” wasn’t found on your server.");
    case Kind::HostKeyUnknown:
        return QStringLiteral("VimboKelve hasn\u2019t checked your server\u2019s identity yet. Open the publish sheet "
                              "or Test Connection in Settings to check it.");
    case Kind::HostKeyChanged:
        return QStringLiteral("Your server\u2019s identity changed since VimboKelve last connected, so nothing was "
                              "sent. If your hosting provider didn\u2019t tell you about a change, someone may be "
                              "pretending to be your server.");
    }
    return fallbackErrorMessage;
}

QString aiMessage(const AIError& error)
{
    using Kind = AIError::Kind;
    switch (error.kind()) {
    case Kind::RequestFailed:
        // RequestFailed is the one kind here whose own text reaches the screen; the others show a
        // fixed sentence.
        return error.text().isEmpty() ? QStringLiteral("The AI request failed. Try again.")
                                      : QStringLiteral("The AI request failed: ") + error.text();
    case Kind::NetworkError:
        return QStringLiteral("Can\u2019t reach the AI right now. Check your internet connection and try again.");
    case Kind::InvalidAPIKey:
        return QStringLiteral("Your AI key doesn\u2019t seem to be working. Check it in Settings \u2192 AI.");
    case Kind::RateLimited: return QStringLiteral("The AI is getting too many requests. Wait a moment and try again.");
    case Kind::ModelDeprecated:
        return QStringLiteral("The AI model VimboKelve uses has been updated by the provider. Check for a VimboKelve "
                              "update, or switch to a different AI provider in Settings.");
    case Kind::InvalidResponse: return QStringLiteral("Got an unexpected response from the AI. Try again.");
    case Kind::InvalidConfiguration: return QStringLiteral("The AI provider isn\u2019t set up correctly. Check your settings.");
    case Kind::ServerError: return QStringLiteral("The AI provider is temporarily unavailable. Try again in a moment.");
    }
    return fallbackErrorMessage;
}

QString networkMessage(const URLError& error)
{
    switch (error.code()) {
    case URLError::Code::TimedOut: return QStringLiteral("The request took too long. Check your connection and try again.");
    case URLError::Code::Cancelled: return QStringLiteral("The request was cancelled.");
    // Connection, host, SSL and unknown failures share one sentence, and the error's detail is not
    // shown.
    default:
        return QStringLiteral("Can\u2019t reach the internet right now. Check your internet connection and try again.");
    }
}

QString userFacingMessage(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null on a mismatch, so the types can be tried in
    // turn. The particular types must come before the general AppError case: URLError is an
    // AppError too and would otherwise show its raw description instead of the text from
    // networkMessage().
    if (const auto* git = dynamic_cast<const GitError*>(&error)) {
        // The engine's own refusals ("Version name cannot be empty") read as sentences on screen.
        QString sentence = plainDetail(git->errorDescription());
        // "Version name cannot be empty" gains its full stop here. An empty description stays
        // empty and does not become a lone full stop.
        if (!sentence.isEmpty() && !sentence.endsWith(u'.') && !sentence.endsWith(u'!') && !sentence.endsWith(u'?'))
            sentence.append(u'.');
        return sentence;
    }
    if (const auto* github = dynamic_cast<const GitHubError*>(&error))
        return gitHubMessage(*github);
    if (const auto* ftp = dynamic_cast<const FTPError*>(&error))
        return publishMessage(*ftp);
    if (const auto* ai = dynamic_cast<const AIError*>(&error))
        return aiMessage(*ai);
    if (const auto* network = dynamic_cast<const URLError*>(&error))
        return networkMessage(*network);
    // Bitbucket, file-system and JSON failures, and anything else: the error's own description.
    const auto* app = dynamic_cast<const AppError*>(&error);
    // An error outside the AppError family has only what(), which is read as UTF-8.
    const QString description = app ? app->errorDescription() : QString::fromUtf8(error.what());
    if (description.isEmpty() || description.startsWith(QLatin1String("Error Domain=")))
        return fallbackErrorMessage;
    return plainDetail(description);
}

QString userFacingMessage(const std::exception_ptr& error)
{
    try {
        // An exception_ptr cannot be inspected directly, so it is rethrown and caught by
        // reference, which keeps the concrete type for the casts in the other overload. The null
        // test comes first because rethrowing a null pointer is undefined behaviour.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    } catch (...) {
    }
    // Reached for a null pointer and for a thrown object not derived from std::exception, such as
    // an int, which offers no description to read.
    return fallbackErrorMessage;
}
