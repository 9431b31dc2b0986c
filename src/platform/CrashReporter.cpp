/*
 * Turns a fatal signal into a small text report, then lets the process die of that same signal.
 * start() runs first, in normal context: it fills g_folder and g_version and only then installs
 * handleFatalSignal. When a signal arrives, the handler builds a file name from those buffers,
 * writes the header through Writer and hands the stack addresses to writeFrames(), which matches
 * them against the lines of /proc/self/maps. Code on the handler's path keeps to stack arrays and
 * plain C strings, since the crash may have struck while the heap was locked or damaged.
 */
#include "platform/CrashReporter.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything the handler touches is prepared beforehand in fixed buffers; the handler itself only uses
// async-signal-safe calls (open, read, write, close, getpid, time, backtrace after a warm-up).
namespace {

constexpr int maxFrames = 64;
constexpr size_t pathCapacity = 4096;
constexpr size_t versionCapacity = 64;

char g_folder[pathCapacity];
char g_version[versionCapacity];
const int g_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

constexpr size_t digitsCapacity = 72;

// `value` in `base` (10 or 16, lower-case digits) into `out`, which holds digitsCapacity characters.
void formatNumber(unsigned long long value, unsigned base, char* out)
{
    char digits[digitsCapacity];
    int i = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 gives "a", "1" and ends
    // as "1a". The test sits at the end so that 0 still yields one digit.
    do {
        const unsigned d = unsigned(value % base);
        digits[i++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value > 0);
    int o = 0;
    while (i > 0)
        out[o++] = digits[--i];
    out[o] = '\0';
}

struct Writer {
    int fd;
    void text(const char* s) const
    {
        // write() may take only part of the text, so the loop goes on from where it stopped; an
        // interrupted call is repeated, and any other failure drops the rest silently.
        size_t left = std::strlen(s);
        while (left > 0) {
            const ssize_t n = ::write(fd, s, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            s += n;
            left -= size_t(n);
        }
    }
    void number(unsigned long long value, unsigned base = 10) const
    {
        char out[digitsCapacity];
        formatNumber(value, base, out);
        text(out);
    }
};

// Covers the same signals as g_signals; one added there without a case here is reported as
// "unknown".
const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "unknown";
    }
}

// Moves `p` to the first character that is not a lower-case hex digit, so the caller can check the
// separator there. The terminating NUL stops it too; with no digits at all the result is 0.
unsigned long long parseHex(const char*& p)
{
    unsigned long long value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + unsigned(c - 'a' + 10);
        else
            return value;
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode path". Writes every frame that falls into an
// executable mapping as "#index module+0xoffset", with the module's file name only.
void writeFramesOfMapping(const Writer& out, const char* line, void* const* frames, int count, bool* written)
{
    const char* p = line;
    const unsigned long long start = parseHex(p);
    if (*p++ != '-')
        return;
    const unsigned long long end = parseHex(p);
    if (*p++ != ' ')
        return;
    const bool executable = p[0] != '\0' && p[1] != '\0' && p[2] == 'x';
    while (*p != '\0' && *p != ' ')
        ++p;
    if (*p++ != ' ')
        return;
    const unsigned long long fileOffset = parseHex(p);
    if (!executable)
        return;
    // The fields before the path hold no slash, so the first one starts the path. A mapping
    // without a path, or with a bracketed name such as [vdso], keeps the "[anonymous]" label.
    const char* path = std::strchr(p, '/');
    const char* name = "[anonymous]";
    if (path != nullptr) {
        const char* slash = std::strrchr(path, '/');
        name = slash + 1;
    }
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<unsigned long long>(frames[i]);
        // `end` is exclusive, as in the maps format.
        if (written[i] || address < start || address >= end)
            continue;
        written[i] = true;
        out.text("#");
        out.number(unsigned(i));
        out.text(" ");
        out.text(name);
        out.text("+0x");
        // The offset is relative to the module's file, so it stays the same wherever the module
        // was loaded: address 0x1234 in a mapping that starts at 0x1000 with file offset 0x500
        // gives 0x734.
        out.number(address - start + fileOffset, 16);
        out.text("\n");
    }
}

void writeBacktrace(const Writer& out)
{
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    CrashReporter::writeFrames(out.fd, maps, frames, count);
    if (maps >= 0)
        ::close(maps);
}

void handleFatalSignal(int sig)
{
    const int savedErrno = errno;
    // "<folder>/crash-<seconds>-<pid>.txt", created new and readable by the user only.
    char path[pathCapacity + 64];
    size_t length = std::strlen(g_folder);
    std::memcpy(path, g_folder, length);
    auto append = [&](const char* s) {
        const size_t n = std::strlen(s);
        // The strict comparison keeps one byte for the NUL written at the end; a piece that does
        // not fit is left out whole.
        if (length + n < sizeof path) {
            std::memcpy(path + length, s, n);
            length += n;
        }
    };
    auto appendNumber = [&](unsigned long long value) {
        char out[digitsCapacity];
        formatNumber(value, 10, out);
        append(out);
    };
    append("/crash-");
    appendNumber(static_cast<unsigned long long>(::time(nullptr)));
    append("-");
    appendNumber(static_cast<unsigned long long>(::getpid()));
    append(".txt");
    path[length] = '\0';

    // O_EXCL refuses an existing file or symbolic link. If the open fails, the report is skipped
    // but the signal is still raised below.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const Writer out{fd};
        out.text("VimboKelve crash report\n");
        out.text("Version: ");
        out.text(g_version);
        out.text("\nSignal: ");
        out.number(unsigned(sig));
        out.text(" ");
        out.text(signalName(sig));
        out.text("\nTime: ");
        out.number(static_cast<unsigned long long>(::time(nullptr)));
        out.text(" (seconds since 1970, UTC)\nBacktrace:\n");
        writeBacktrace(out);
        ::close(fd);
    }
    // Let the signal do what it would have done without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    errno = savedErrno;
    ::raise(sig);
}

void copyInto(char* target, size_t capacity, const QByteArray& value)
{
    // Cuts at capacity - 1 bytes to leave room for the NUL: a version of 70 bytes keeps its first
    // 63.
    const size_t n = qMin(size_t(value.size()), capacity - 1);
    std::memcpy(target, value.constData(), n);
    target[n] = '\0';
}

} // namespace

namespace CrashReporter {

void writeFrames(int out, int maps, void* const* frames, int count)
{
    const Writer writer{out};
    // Keeps the index within `written`, whatever count the caller passes.
    count = std::clamp(count, 0, maxFrames);
    // Shared by all mappings, so each frame is written once. Frames come out in the order of the
    // mappings, not of the stack; the index tells their place.
    bool written[maxFrames] = {};
    if (maps >= 0) {
        char buffer[8192];
        char line[1024];
        size_t used = 0;
        for (;;) {
            const ssize_t n = ::read(maps, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    // `line` survives from one read to the next, because a maps line may straddle
                    // two buffers. Characters past 1023 are dropped, which can only shorten the
                    // path at the end.
                    if (used + 1 < sizeof line)
                        line[used++] = buffer[i];
                    continue;
                }
                line[used] = '\0';
                writeFramesOfMapping(writer, line, frames, count, written);
                used = 0;
            }
        }
    }
    // Frames that no executable mapping claimed, or all of them when `maps` is -1.
    for (int i = 0; i < count; ++i) {
        if (written[i])
            continue;
        writer.text("#");
        writer.number(unsigned(i));
        writer.text(" ?\n");
    }
}


QString defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset, as the XDG specification asks.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/vimbokelve/crashes");
}

void start(const QString& folder, const QString& version)
{
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    copyInto(g_folder, sizeof g_folder, QFile::encodeName(folder));
    copyInto(g_version, sizeof g_version, version.toUtf8());
    // backtrace() loads its unwinder on first use, which must not happen inside the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    struct sigaction action {};
    action.sa_handler = handleFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on entry, so a second crash with the same signal
    // inside the handler ends the process instead of recursing. SA_NODEFER leaves the signal
    // unblocked, so the final raise() takes effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int sig : g_signals)
        ::sigaction(sig, &action, nullptr);
}

} // namespace CrashReporter
