#pragma once
#include "platform/AppError.h"

#include <QString>
#include <optional>

// Every failure of the git engine.
class GitError : public AppError {
public:
    enum class Kind {
        CommandFailed,
        InvalidInput,
        NotARepository,
        Timeout,
        InvalidOutput,
        Killed,          // git ended by a signal before it finished
        MergeUnfinished, // a merge waits for its conflicts to be resolved or aborted
        FileInTheWay,    // a file git doesn't track would be replaced; the payload is its path
        OperationUnfinished, // a rebase, cherry-pick, revert or bisect is under way; the payload is git's command
        PausedWorkInTheWay,  // a file stands where paused work goes back; the payload is its path
    };

    // What a run that timed out was waiting for.
    enum class Waited { Disk, Connection };

    struct FriendlyMessage {
        QString title;
        std::optional<QString> suggestion;
        bool operator==(const FriendlyMessage&) const = default;
    };

    static GitError commandFailed(QString text) { return GitError(Kind::CommandFailed, std::move(text)); }
    static GitError invalidInput(QString sentence) { return GitError(Kind::InvalidInput, std::move(sentence)); }
    static GitError notARepository() { return GitError(Kind::NotARepository, {}); }
    // A run that stopped making progress for its whole limit.
    static GitError timeout(Waited waited = Waited::Disk)
    {
        GitError error(Kind::Timeout, {});
        error.m_waited = waited;
        return error;
    }
    static GitError invalidOutput() { return GitError(Kind::InvalidOutput, {}); }
    static GitError killed() { return GitError(Kind::Killed, {}); }
    static GitError mergeUnfinished() { return GitError(Kind::MergeUnfinished, {}); }
    static GitError fileInTheWay(QString path) { return GitError(Kind::FileInTheWay, std::move(path)); }
    static GitError operationUnfinished(QString command)
    {
        return GitError(Kind::OperationUnfinished, std::move(command));
    }
    static GitError pausedWorkInTheWay(QString path) { return GitError(Kind::PausedWorkInTheWay, std::move(path)); }

    Kind kind() const { return m_kind; }
    Waited waited() const { return m_waited; }
    // The payload: git's raw text for CommandFailed, the fixed sentence for InvalidInput, the path for
    // FileInTheWay and PausedWorkInTheWay, the command for OperationUnfinished, empty otherwise.
    const QString& text() const { return m_text; }

    QString errorDescription() const override;
    std::optional<QString> recoverySuggestion() const override;

    // Turns git's own error text into a short title and a suggestion in plain words.
    static FriendlyMessage friendlyMessage(const QString& stderrText);
    // Whether git's text reports the server's HTTP status 401 or 403 ("The requested URL returned error: 403",
    // "HTTP 401"), rather than those digits in an address, a port or a name.
    static bool reportsLoginRefused(const QString& text);

private:
    GitError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
    Waited m_waited = Waited::Disk;
};
