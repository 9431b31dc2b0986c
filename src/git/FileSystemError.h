#pragma once
#include "platform/AppError.h"

#include <QString>

// A file that could not be read or written; the description is the file system's own reason.
class FileSystemError : public AppError {
public:
    FileSystemError(QString path, QString reason) : m_path(std::move(path)), m_reason(std::move(reason)) {}

    const QString& path() const { return m_path; }
    QString errorDescription() const override { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};
