/*
 * Tries a connection with the given settings and saves them only if it succeeds. Errors come back
 * in the Result instead of being thrown.
 */
#include "screens/settings/TestServerFlow.h"

#include "services/FTPService.h"
#include "services/UserFacingMessage.h"

namespace TestServer {

// The job is taken by value so it survives the awaits; its QPointer turns null if the settings
// object is destroyed meanwhile, and nothing is stored then.
QCoro::Task<Result> run(Job job)
{
    Result result;
    try {
        co_await FTPService::testConnection(job.config);
        if (job.config.ftpProtocol == FTPProtocol::ftp)
            result.noEncryption = !co_await FTPService::offersEncryption(job.config);
    } catch (const FTPError& error) {
        if (error.kind() == FTPError::Kind::HostKeyUnknown)
            result.unknownKey = error.text();
        else
            result.failure = userFacingMessage(error);
    } catch (...) {
        result.failure = userFacingMessage(std::current_exception());
    }
    // An unknown host key is neither failure nor success: its text is returned and nothing is
    // saved.
    if (result.unknownKey)
        co_return result;
    const QString& failure = result.failure;
    if (failure.isEmpty() && job.settings) {
        // Only settings that passed reach the shared settings and the keyring.
        job.settings->setFtpProtocol(job.config.ftpProtocol);
        job.settings->setFtpHost(job.typedHost);
        job.settings->setFtpPort(job.config.port);
        job.settings->setFtpUsername(job.config.username);
        job.settings->setFtpPassword(job.config.password);
    }
    co_return result;
}

} // namespace TestServer
