// The publishing servers' replies: tool failures, sftp transcripts, listings and upload progress lines.
#include "FuzzSupport.h"
#include "services/FTPListing.h"
#include "services/FTPSettings.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    // The first byte stands for a tool's exit status, the rest for what it printed.
    const int status = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    const QString output = QString::fromUtf8(bytes.mid(1));
    FTPService::curlError(status, output);
    FTPService::sftpError(status, output);
    FTPService::uploadScriptError(status, output);
    FTPService::deleteScriptError(status, output);

    const QString text = QString::fromUtf8(bytes);
    for (const QString& prefix : {QString(), QStringLiteral("/www/")})
        for (const RemoteEntry& entry : FTPService::parseListing(text, prefix))
            Fuzz::require(FTPService::isUsableRemoteName(entry.name));
    FTPService::sftpFolderMissing(text);
    if (const auto folder = FTPService::sftpWorkingDirectory(text))
        Fuzz::require(!folder->isEmpty() && FTPService::isSendablePath(*folder));
    for (const QByteArray& line : bytes.split('\n'))
        if (const auto count = FTPService::sentFileCount(line, "VK_SENT_1"))
            Fuzz::require(*count >= 1);
    return 0;
}
