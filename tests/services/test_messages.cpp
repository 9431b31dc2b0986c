/*
 * Pins the exact sentence a user reads for each kind of error the services can raise.
 * sentences_data() builds a table in which ptr() wraps an error as a std::exception_ptr and row()
 * pairs it with the expected text; sentences() then runs once per row and passes the pointer to
 * userFacingMessage. The two small exception classes stand for errors that belong to no service. A
 * change of wording in the product therefore needs the same change in the table.
 */
#include "git/GitError.h"
#include "services/AIService.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"
#include "services/HttpClient.h"
#include "services/FTPError.h"
#include "services/UserFacingMessage.h"

#include <QtTest>

namespace {
// An exception outside the AppError family, which has only what() to offer. It keeps the pointer
// and not a copy, so the text must outlive it; the string literals used here do.
class PlainError : public std::exception {
public:
    explicit PlainError(const char* text) : m_text(text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text;
};

// An AppError of no known service, so that its description alone decides the sentence.
class DescribedError : public AppError {
public:
    explicit DescribedError(QString text) : m_text(std::move(text)) {}
    QString errorDescription() const override { return m_text; }

private:
    QString m_text;
};

}
// Lets Qt Test store exception pointers in a data column. The macro must stand at global scope,
// which is why the unnamed namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
// The sentence expected when an error offers no text fit to show.
const QString fallback
    = QStringLiteral("Something unexpected went wrong. Try again, or restart VimboKelve if this keeps happening.");
}

class MessagesTest : public QObject {
    Q_OBJECT

    static void row(const char* name, std::exception_ptr error, const QString& sentence)
    {
        // The values must follow the order of the columns in sentences_data(): error first, then
        // sentence.
        QTest::newRow(name) << error << sentence;
    }
    // E is deduced from the argument and the stored exception has exactly that type, so an error
    // must be passed as its own class and not through a base reference, which would slice it.
    template <class E>
    static std::exception_ptr ptr(E error)
    {
        return std::make_exception_ptr(std::move(error));
    }

private Q_SLOTS:
    void sentences_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("sentence");

        // Git
        row("git command failed: title only", ptr(GitError::commandFailed("fatal: something odd")),
            GitError::friendlyMessage("fatal: something odd").title);
        // The closing full stop is added to the text. An empty text, further down, stays empty and
        // gets neither a full stop nor the fallback.
        row("git invalid input", ptr(GitError::invalidInput("Invalid tag name")), "Invalid tag name.");

        // Publishing
        row("ftp connection", ptr(FTPError::connectionFailed("")),
            "Couldn\u2019t connect to your server. Check the address and try again.");
        // A known detail takes the place of the general advice to check the address.
        row("ftp connection detail", ptr(FTPError::connectionFailed("Host not found.")),
            "Couldn\u2019t connect to your server. Host not found.");
        row("ftp upload detail", ptr(FTPError::uploadFailed("disk full")), "Upload failed: disk full");
        // Raw system and tool texts become plain sentences, and "failed" is said once.
        // An answer of the server is no failure to connect.
        row("sftp listing of a folder that is gone",
            ptr(FTPError::connectionFailed("SFTP error: Couldn't read directory: No such file or directory")),
            "That folder isn\u2019t on the server.");
        // The error kind says the connection failed, but the text shows that the server answered,
        // so the sentence speaks of the folder and not of connecting.
        row("sftp listing of a folder that may not be read",
            ptr(FTPError::connectionFailed("SFTP error: Couldn't read directory: Permission denied")),
            "The server doesn\u2019t let you open that folder.");
        // Here the connection really broke: the opening about connecting stays, and only the
        // system's words after the SFTP prefix are reworded.
        row("connection cut by the server", ptr(FTPError::connectionFailed("SFTP error: Connection reset by peer")),
            "Couldn\u2019t connect to your server. The server closed the connection.");
        // The path is lifted out of the raw text and quoted, the repeated "File upload failed." is
        // dropped, and the advice after it is kept.
        row("one file failed", ptr(FTPError::uploadFailed("Failed to upload assets/menu.pdf: File upload failed. Check "
                                                          "that you have write permission to the selected server folder.")),
            "Couldn\u2019t upload \u201cassets/menu.pdf\u201d. Check that you have write permission to the selected "
            "server folder.");
        // The same system text as in the listing row above gives another sentence, because in an
        // upload the missing file is not taken to be on the server.
        row("sftp upload of a file that is gone",
            ptr(FTPError::uploadFailed("SFTP upload failed: No such file or directory")),
            "Upload failed. A file or folder VimboKelve needs isn\u2019t there any more.");
        // A raw system text is reworded for Git as well, here without an opening about what
        // failed.
        row("git in a folder that is gone", ptr(GitError::commandFailed("No such file or directory")),
            "A file or folder VimboKelve needs isn\u2019t there any more.");
        row("ftp delete", ptr(FTPError::deleteFailed("")),
            "Couldn\u2019t delete that folder. You may not have permission.");
        row("ftp scan detail", ptr(FTPError::scanFailed("gone")), "Couldn\u2019t read your project files: gone");
        row("ftp login", ptr(FTPError::authenticationFailed()),
            "Your server username or password isn\u2019t working. Double-check your credentials and try again.");
        row("ftp timeout", ptr(FTPError::timeout()),
            "The server took too long to respond. Check your host and port, then try again.");
        row("git invalid input empty", ptr(GitError::invalidInput("")), "");
        row("git not a repository", ptr(GitError::notARepository()), "This folder is not a Git repository.");
        row("git timeout", ptr(GitError::timeout()),
            "Your disk was too slow \u2014 Git couldn\u2019t read or write for a while, so VimboKelve stopped.");
        row("git invalid output", ptr(GitError::invalidOutput()), "Something unexpected happened while reading your project.");

        // GitHub
        row("github rate limit", ptr(GitHubError::networkError("Rate limited. Please try again later.")),
            "GitHub is getting too many requests right now. Wait a moment and try again.");
        // The rate limit is recognised inside the text of a network error, whatever its case;
        // neither row has an error kind of its own for it.
        row("github rate limit capitals", ptr(GitHubError::networkError("RATE LIMIT hit")),
            "GitHub is getting too many requests right now. Wait a moment and try again.");
        // This is the text that HttpClientTest gets from a timed out GitHub request. It is
        // replaced by general advice and not shown.
        row("github network", ptr(GitHubError::networkError("The request timed out.")),
            "Can\u2019t reach GitHub right now. Check your internet connection and try again.");
        // GitHub's own explanation is shown unchanged, without the full stop that Git's invalid
        // input receives.
        row("github api error", ptr(GitHubError::apiError("Validation failed")), "Validation failed");
        row("github api error empty", ptr(GitHubError::apiError("")), fallback);
        row("github invalid token", ptr(GitHubError::invalidToken()),
            "VimboKelve can\u2019t connect to your cloud account. Your access key may have expired. Go to Settings and "
            "reconnect GitHub.");
        row("github scope", ptr(GitHubError::insufficientScope()),
            "VimboKelve doesn\u2019t have permission to do that on GitHub. Check that your token has the \u2018repo\u2019 scope.");
        row("github not found", ptr(GitHubError::notFound()),
            "This GitHub project couldn\u2019t be found. It may have been deleted or renamed.");
        row("github exists", ptr(GitHubError::repoAlreadyExists()),
            "A project with this name already exists on GitHub. Try a different name.");
        row("github invalid response", ptr(GitHubError::invalidResponse()),
            "Got an unexpected response from GitHub. Try again in a moment.");
        // Two different kinds share one sentence on purpose of the table: both rows must stay
        // equal.
        row("github unexpected response", ptr(GitHubError::unexpectedResponse()),
            "Got an unexpected response from GitHub. Try again in a moment.");
        row("github server", ptr(GitHubError::serverError()), "GitHub is temporarily unavailable. Try again in a moment.");

        // AI
        const QString message200(200, QLatin1Char('m'));
        // A message of 200 characters must come through whole, with nothing cut off.
        row("ai request failed", ptr(AIError::requestFailed(message200)), "The AI request failed: " + message200);
        // An empty detail has a sentence of its own here, unlike the empty GitHub API error, which
        // gets the fallback.
        row("ai request failed empty", ptr(AIError::requestFailed("")), "The AI request failed. Try again.");
        // The status in the detail must not reach the user.
        row("ai network", ptr(AIError::networkError("HTTP 302")),
            "Can\u2019t reach the AI right now. Check your internet connection and try again.");
        row("ai key", ptr(AIError::invalidAPIKey()), "Your AI key doesn\u2019t seem to be working. Check it in Settings \u2192 AI.");
        row("ai rate", ptr(AIError::rateLimited()), "The AI is getting too many requests. Wait a moment and try again.");
        row("ai deprecated", ptr(AIError::modelDeprecated()),
            "The AI model VimboKelve uses has been updated by the provider. Check for a VimboKelve update, or switch "
            "to a different AI provider in Settings.");
        row("ai invalid response", ptr(AIError::invalidResponse()), "Got an unexpected response from the AI. Try again.");
        row("ai configuration", ptr(AIError::invalidConfiguration()),
            "The AI provider isn\u2019t set up correctly. Check your settings.");
        row("ai server", ptr(AIError::serverError()), "The AI provider is temporarily unavailable. Try again in a moment.");

        // Transfers
        const QString offline = QStringLiteral("Can\u2019t reach the internet right now. Check your internet connection and try again.");
        row("offline", ptr(URLError(URLError::Code::NotConnectedToInternet)), offline);
        row("connection lost", ptr(URLError(URLError::Code::NetworkConnectionLost)), offline);
        row("cannot connect", ptr(URLError(URLError::Code::CannotConnectToHost)), offline);
        row("timed out", ptr(URLError(URLError::Code::TimedOut)), "The request took too long. Check your connection and try again.");
        row("cancelled", ptr(URLError(URLError::Code::Cancelled)), "The request was cancelled.");
        // Among the codes listed here only a timeout and a cancel have their own sentences; a
        // failed secure connection reads like being offline.
        row("other transfer code", ptr(URLError(URLError::Code::SecureConnectionFailed)), offline);

        // Everything else
        row("bitbucket own description", ptr(BitbucketError::notFound()), "Couldn\u2019t find that on Bitbucket.");
        row("bitbucket not supported", ptr(BitbucketError::apiError("Not supported yet")), "Not supported yet");
        // The reader's own text, "garbage", is left out in favour of a general sentence.
        row("json reader", ptr(JSONError("garbage")),
            "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        // A description in the form of a raw system error dump counts as unfit to show, even
        // though it is not empty.
        row("raw description", ptr(DescribedError("Error Domain=NSCocoaErrorDomain Code=4")), fallback);
        row("empty description", ptr(DescribedError("")), fallback);
        // Text from what() is shown as it stands; only when it is empty, as in the next row, does
        // the fallback step in.
        row("plain exception", ptr(PlainError("disk full")), "disk full");
        row("plain exception empty", ptr(PlainError("")), fallback);
        // An int can be thrown too, and a handler for std::exception does not catch it, so this
        // row needs a catch-all path.
        row("not an exception", std::make_exception_ptr(42), fallback);
    }
    void sentences()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, sentence);
        // An exception_ptr reveals its error only when rethrown, so this covers the choice by type
        // as well as the wording.
        QCOMPARE(userFacingMessage(error), sentence);
    }

    // Calls the message functions of three services directly and looks for the straight ASCII
    // apostrophe, which must not appear in any of these samples.
    void typography()
    {
        // Apostrophes are U+2019 throughout; only the scope quote opens with U+2018.
        for (const QString& text : {gitHubMessage(GitHubError::insufficientScope()), aiMessage(AIError::invalidAPIKey()),
                                    networkMessage(URLError(URLError::Code::TimedOut))})
            QVERIFY(!text.contains(QLatin1Char('\'')));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(MessagesTest)
#include "test_messages.moc"
