// What the SFTP scripts print behind their host-key markers: the fingerprint the person is asked to check.
#include "FuzzSupport.h"
#include "services/FTPSettings.h"

#include <QRegularExpression>

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    // The first byte picks the exit status: those the scripts use and a few others.
    const int status = bytes.isEmpty() ? 4 : static_cast<unsigned char>(bytes[0]) % 8;
    const QString output = QString::fromUtf8(bytes.mid(1));

    static const QRegularExpression fingerprint(QStringLiteral("^SHA256:[A-Za-z0-9+/=]+$"));
    const std::optional<FTPError> error = FTPService::hostKeyError(status, output);
    if (error) {
        if (status == 4) {
            // Only a fingerprint the script printed on a line of its own is ever shown.
            Fuzz::require(error->kind() == FTPError::Kind::HostKeyUnknown);
            Fuzz::require(fingerprint.match(error->text()).hasMatch());
            Fuzz::require(output.contains(QStringLiteral("HOSTKEY_UNKNOWN ") + error->text()));
        } else {
            Fuzz::require(status == 5 && error->kind() == FTPError::Kind::HostKeyChanged);
            Fuzz::require(output.contains(QLatin1String("HOSTKEY_CHANGED")));
        }
    } else {
        Fuzz::require(status != 5 || !output.contains(QLatin1String("HOSTKEY_CHANGED")));
    }
    // Every script's reader tells a host key the same way.
    for (const FTPError& read : {FTPService::sftpError(status, output), FTPService::uploadScriptError(status, output),
                                 FTPService::deleteScriptError(status, output)}) {
        const bool hostKey = read.kind() == FTPError::Kind::HostKeyUnknown || read.kind() == FTPError::Kind::HostKeyChanged;
        Fuzz::require(hostKey == error.has_value());
        if (error)
            Fuzz::require(read.kind() == error->kind() && read.text() == error->text());
    }
    return 0;
}
