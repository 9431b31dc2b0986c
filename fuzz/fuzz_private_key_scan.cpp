// The private-key scan: the check of a text (a file's first window, a patch sent elsewhere) and the file scan
// that reads the same bytes from disk.
#include "FuzzSupport.h"
#include "git/GitSafety.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const bool flagged = GitService::holdsPrivateKeyText(QByteArrayView(bytes));
    // Text that is valid UTF-8 is flagged the same as a decoded patch.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        Fuzz::require(GitService::holdsPrivateKeyText(text) == flagged);

    // The file scan flags exactly what the check finds in the file's first window.
    static QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("notes.txt")));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written)
        return 0;
    const qsizetype window = std::min<qsizetype>(bytes.size(), GitService::kKeyScanWindow);
    const bool expected = bytes.size() <= GitService::kMaxKeyScanFileSize
        && GitService::holdsPrivateKeyText(QByteArrayView(bytes).first(window));
    const QStringList found = GitService::filesContainingPrivateKeys({QStringLiteral("notes.txt")}, folder.path());
    Fuzz::require(found.isEmpty() != expected);
    return 0;
}
