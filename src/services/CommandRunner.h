#pragma once
#include "services/FTPError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace FTPService {

// Exit status and output (standard error when not empty, else standard output) -> the failure to report.
using ErrorMapper = std::function<FTPError(int status, const QString& output)>;

// What a run hands the tool besides its arguments: secrets go here, never into arguments or files.
struct CommandInput {
    std::optional<QByteArray> standardInput; // written to the tool's standard input, which then closes
    QMap<QString, QString> environment;      // added to the application's environment for this tool only
    // When set, standard output also goes here on a reader thread as it arrives, chunk by chunk and in order;
    // the last call returns before the run resumes its caller.
    std::function<void(QByteArrayView)> onOutput;
};

// Runs `executable` with `args` (no shell) as the leader of its own process group. Returns its standard output
// (lossless UTF-8, else empty). At the limit the group gets SIGTERM, SIGKILL one second later (only while the
// tool has not been reaped), and the run fails with FTPError::timeout no later than 3 s after the limit; a tool
// ended by any signal fails with timeout too; a refused launch fails with connectionFailed; any other non-zero
// status fails with `errorMapper`'s result. After the tool ends its readers get at most 5 s.
QCoro::Task<QString> runCommand(QString executable, QStringList args, double timeoutSeconds, ErrorMapper errorMapper,
                                CommandInput input = {});

} // namespace FTPService
