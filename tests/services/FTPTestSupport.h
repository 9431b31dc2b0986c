#pragma once
// Settling publishing tasks in tests (QCoro::waitFor never returns when a task throws).
#include "platform/AppError.h"
#include "services/FTPError.h"

#include <QDir>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

struct FtpSettled {
    bool ok = false;
    std::optional<FTPError> ftpError;
    QString description;
};

inline QCoro::Task<FtpSettled> settleFtpTask(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const FTPError& error) {
        co_return FtpSettled{false, error, error.errorDescription()};
    } catch (const AppError& error) {
        co_return FtpSettled{false, std::nullopt, error.errorDescription()};
    }
    co_return FtpSettled{true, std::nullopt, {}};
}

inline FtpSettled settleFtp(QCoro::Task<void> task)
{
    return QCoro::waitFor(settleFtpTask(std::move(task)));
}

// Name patterns of the publishing service's temporary files.
inline QStringList publishingTempFilePatterns()
{
    return {QStringLiteral("vimbokelve_sftp_*"), QStringLiteral("vimbokelve_rmdir_*"),
            QStringLiteral("vimbokelve_netrc_*")};
}

// The publishing service's temporary files now in the temporary folder.
inline QStringList publishingTempFiles()
{
    return QDir(QDir::tempPath()).entryList(publishingTempFilePatterns(), QDir::Files | QDir::System | QDir::Hidden);
}
