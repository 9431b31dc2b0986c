#include "services/CommandRunner.h"

#include "platform/ChildProcess.h"

#include <QStringDecoder>
#include <cmath>

namespace FTPService {
namespace {

QString decoded(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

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
    request.ownProcessGroup = true;
    request.timeLimit = ChildProcess::Milliseconds(std::llround(timeoutSeconds * 1000.0));
    request.grace = ChildProcess::Milliseconds(3000);
    request.killAfter = ChildProcess::Milliseconds(1000);
    request.readerWaitAfterExit = ChildProcess::Milliseconds(5000);

    const ChildProcess::Outcome outcome = co_await ChildProcess::run(std::move(request));
    switch (outcome.kind) {
    case ChildProcess::Outcome::Kind::LaunchFailed:
        throw FTPError::connectionFailed(outcome.launchError);
    case ChildProcess::Outcome::Kind::TimedOut:
    case ChildProcess::Outcome::Kind::Signalled:
        throw FTPError::timeout();
    case ChildProcess::Outcome::Kind::Exited:
        break;
    }
    const QString output = decoded(outcome.standardOutput);
    if (outcome.exitStatus == 0)
        co_return output;
    const QString error = decoded(outcome.standardError);
    throw errorMapper(outcome.exitStatus, error.isEmpty() ? output : error);
}

} // namespace FTPService
