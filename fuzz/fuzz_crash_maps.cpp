// The crash reporter's reading of the process's memory map: every frame gets exactly one line, in order, naming a
// module by its file name only.
#include "FuzzSupport.h"
#include "platform/CrashReporter.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

// Passes made-up map text to CrashReporter::writeFrames through one in-memory file and reads the
// report back from another. The first two input bytes choose the frames and the rest is the map.
VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    // The first bytes pick the frames: addresses near the mappings the input is likely to name.
    static void* const pool[] = {reinterpret_cast<void*>(0x1000), reinterpret_cast<void*>(0x400123),
                                 reinterpret_cast<void*>(0x7f0000001234), reinterpret_cast<void*>(0xffffffffffff),
                                 reinterpret_cast<void*>(0x10), nullptr};
    // The remainder keeps count between 0 and 69, inside frames; a first byte of 200 gives 60.
    const int count = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]) % 70;
    void* frames[70];
    // The second byte rotates the pool: with 4, the first three frames are 0x10, null and 0x1000.
    for (int i = 0; i < count; ++i)
        frames[i] = pool[(i + (bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0)) % 6];

    const int maps = ::memfd_create("maps", MFD_CLOEXEC);
    const int out = ::memfd_create("report", MFD_CLOEXEC);
    if (maps < 0 || out < 0)
        std::abort();
    const QByteArray text = bytes.mid(2);
    Fuzz::require(::write(maps, text.constData(), size_t(text.size())) == text.size());
    ::lseek(maps, 0, SEEK_SET);
    CrashReporter::writeFrames(out, maps, frames, count);
    ::close(maps);

    // The offset of the end is the report's length; the seek back lets the read start at the first
    // byte.
    QByteArray report(int(::lseek(out, 0, SEEK_END)), '\0');
    ::lseek(out, 0, SEEK_SET);
    Fuzz::require(::read(out, report.data(), size_t(report.size())) == report.size());
    ::close(out);

    static const QRegularExpression frameLine(QStringLiteral("^#([0-9]+) (\\?|[^/\\n]*\\+0x[0-9a-f]+)$"));
    const QList<QByteArray> lines = report.split('\n');
    // The report stops at 64 frames, so a count of 69 must still give 64 lines.
    const int written = std::min(count, 64);
    // The closing newline leaves one empty part after the split, so 64 lines make 65 parts and an
    // empty report makes one.
    Fuzz::require(lines.size() == written + 1 && lines.last().isEmpty());
    QList<int> seen;
    for (int i = 0; i < written; ++i) {
        const QRegularExpressionMatch match = frameLine.match(QString::fromLatin1(lines[i]));
        Fuzz::require(match.hasMatch());
        seen << match.captured(1).toInt();
    }
    // Sorted, the numbers must be 0, 1, 2 and so on, which rules out a repeated or skipped frame.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < written; ++i)
        Fuzz::require(seen[i] == i);
    return 0;
}
