/*
 * Runs an external tool through ChildProcess and turns its outcome into text or an FTPError.
 * Settings and input go into one request, and the coroutine resumes with the outcome. Output comes
 * from that outcome, or from a shared buffer when the caller streams it.
 */
#include "services/CommandRunner.h"

#include "platform/ChildProcess.h"

#include <QStringDecoder>
#include <memory>
#include <mutex>
#include <cmath>

namespace FTPService {
namespace {

QString decoded(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end an error instead of keeping it for a next
    // call. hasError is meaningful only after the conversion to QString, which does the decoding.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// Output collected while it is also streamed; the reader thread appends, the run reads once it has ended.
struct StreamedOutput {
    std::mutex lock;
    QByteArray bytes;
};

} // namespace

QCoro::Task<QString> runCommand(QString executable, QStringList args, double timeoutSeconds, ErrorMapper errorMapper,
                                CommandInput input)
{
    ChildProcess::Request request;
    request.executable = executable;
    request.arguments = args;
    request.environment = input.environment;
    request.standardInput = input.standardInput;
    // Without input of its own the tool gets the null device, never the application's terminal.
    request.standardInputFromNull = true;
    // Seconds become whole milliseconds, rounded: 2.5 gives 2500.
    request.timeLimit = ChildProcess::Milliseconds(std::llround(timeoutSeconds * 1000.0));
    request.grace = ChildProcess::Milliseconds(3000);
    request.killAfter = ChildProcess::Milliseconds(1000);
    request.readerWaitAfterExit = ChildProcess::Milliseconds(5000);
    // Streamed output is still kept whole for the result and the error mapper.
    auto streamed = std::make_shared<StreamedOutput>();
    if (input.onOutput) {
        // The callback shares ownership of the buffer, so the buffer lives as long as either side
        // needs it.
        request.consumeOutput = [streamed, onOutput = input.onOutput](const char* bytes, qsizetype size) {
            {
                std::lock_guard guard(streamed->lock);
                streamed->bytes.append(bytes, size);
            }
            // Called after the lock is released, so a slow receiver does not hold it.
            onOutput(QByteArrayView(bytes, size));
        };
    }

    const ChildProcess::Outcome outcome = co_await ChildProcess::run(std::move(request));
    switch (outcome.kind) {
    case ChildProcess::Outcome::Kind::LaunchFailed:
        throw FTPError::connectionFailed(outcome.launchError);
    case ChildProcess::Outcome::Kind::TimedOut:
    case ChildProcess::Outcome::Kind::Signalled:
    case ChildProcess::Outcome::Kind::OutputTooLarge:
    case ChildProcess::Outcome::Kind::Stopped:
        throw FTPError::timeout();
    case ChildProcess::Outcome::Kind::Exited:
        break;
    }
    QByteArray standardOutput = outcome.standardOutput;
    if (input.onOutput) {
        std::lock_guard guard(streamed->lock);
        standardOutput = streamed->bytes;
    }
    const QString output = decoded(standardOutput);
    if (outcome.exitStatus == 0)
        co_return output;
    const QString error = decoded(outcome.standardError);
    // decoded also returns empty text for invalid UTF-8, so unreadable standard error falls back
    // to standard output too.
    throw errorMapper(outcome.exitStatus, error.isEmpty() ? output : error);
}

} // namespace FTPService
