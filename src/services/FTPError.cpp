#include "services/FTPError.h"

QString FTPError::errorDescription() const
{
    switch (m_kind) {
    case Kind::AuthenticationFailed:
        return QStringLiteral("Authentication failed. Check your username and password.");
    case Kind::Timeout:
        return QStringLiteral("Connection timed out. Check your host and port.");
    default:
        return m_text;
    }
}
