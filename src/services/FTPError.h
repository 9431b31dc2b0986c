#pragma once
#include "platform/AppError.h"

#include <QString>

// Every failure of publishing to a web server.
class FTPError : public AppError {
public:
    enum class Kind {
        ConnectionFailed,
        UploadFailed,
        DeleteFailed,
        ScanFailed,
        AuthenticationFailed,
        Timeout,
        FolderNotFound, // the text is the folder
        HostKeyUnknown, // the text is the key's fingerprint ("SHA256:…")
        HostKeyChanged,
    };

    static FTPError connectionFailed(QString text) { return FTPError(Kind::ConnectionFailed, std::move(text)); }
    static FTPError uploadFailed(QString text) { return FTPError(Kind::UploadFailed, std::move(text)); }
    static FTPError deleteFailed(QString text) { return FTPError(Kind::DeleteFailed, std::move(text)); }
    static FTPError scanFailed(QString text) { return FTPError(Kind::ScanFailed, std::move(text)); }
    static FTPError authenticationFailed() { return FTPError(Kind::AuthenticationFailed, {}); }
    static FTPError timeout() { return FTPError(Kind::Timeout, {}); }
    // The server has no folder `path`.
    static FTPError folderNotFound(QString path) { return FTPError(Kind::FolderNotFound, std::move(path)); }
    // An SFTP server met for the first time: the person checks its key's `fingerprint` before it is trusted.
    static FTPError hostKeyUnknown(QString fingerprint) { return FTPError(Kind::HostKeyUnknown, std::move(fingerprint)); }
    // The SFTP server shows another key than the one trusted before: nothing is sent.
    static FTPError hostKeyChanged() { return FTPError(Kind::HostKeyChanged, {}); }

    Kind kind() const { return m_kind; }
    // The payload of ConnectionFailed, UploadFailed, DeleteFailed, ScanFailed, FolderNotFound and HostKeyUnknown;
    // empty otherwise.
    const QString& text() const { return m_text; }
    QString errorDescription() const override;
    bool operator==(const FTPError& other) const { return m_kind == other.m_kind && m_text == other.m_text; }

private:
    FTPError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};
