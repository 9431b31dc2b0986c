/*
 * Gives each FTPError kind its message for the person: fixed wording, wording around the payload,
 * or the payload alone.
 */
#include "services/FTPError.h"

QString FTPError::errorDescription() const
{
    switch (m_kind) {
    case Kind::AuthenticationFailed:
        return QStringLiteral("Authentication failed. Check your username and password.");
    case Kind::Timeout:
        return QStringLiteral("Connection timed out. Check your host and port.");
    case Kind::FolderNotFound:
        return QString::fromUtf16(u"The folder “") + m_text + QString::fromUtf16(u"” wasn’t found on the server.");
    case Kind::HostKeyUnknown:
        return QStringLiteral("The server's identity hasn't been confirmed yet (key fingerprint %1).").arg(m_text);
    case Kind::HostKeyChanged:
        return QStringLiteral("The server's identity changed since the last connection.");
    // ConnectionFailed, UploadFailed, DeleteFailed and ScanFailed end here, so their creators must
    // supply a complete, readable message.
    default:
        return m_text;
    }
}
