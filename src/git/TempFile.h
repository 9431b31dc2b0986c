#pragma once
#include "platform/AppError.h"

#include <QString>
#include <chrono>

// Failure to make a secure temporary file (domain "VimboKelve", codes 1 to 3).
class TempFileError : public AppError {
public:
    enum class Code { CreateFailed = 1, EncodeFailed = 2, WriteFailed = 3 };
    explicit TempFileError(Code code) : m_code(code) {}
    Code code() const { return m_code; }
    static QString domain() { return QStringLiteral("VimboKelve"); }
    QString errorDescription() const override;

private:
    Code m_code;
};

// Short-lived files in the system temporary folder, created exclusively with an exact mode.
namespace TempFile {

// Creates "<temp>/<prefix>_<UUID>[.<extension>]" (never through an existing name or link) with `permissions`
// (e.g. 0600, 0700) and `content` as UTF-8. Returns the path or throws TempFileError.
QString createSecure(const QString& prefix, const QString& extension, const QString& content, unsigned permissions);

// Removes the file; errors are ignored.
void remove(const QString& path);

// Removes files "<prefix>_<UUID>[.<extension>]" in the temporary folder that a run which ended without cleaning
// up left behind: regular files of this user, not created by this process and still present, older than `minAge`.
// Returns how many were removed.
int removeLeftovers(const QString& prefix, std::chrono::seconds minAge);

// Removes the file when the guard goes out of scope (every way out of a coroutine, too).
class Guard {
public:
    explicit Guard(QString path) : m_path(std::move(path)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { remove(m_path); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace TempFile
