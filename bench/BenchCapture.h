#pragma once
// Reads a window from the X server every few milliseconds on a thread of its own, over its own connection, so the
// frames are those the server holds whichever process draws them.
#include <QSize>
#include <QtGlobal>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace BenchCapture {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A property of `window` that is a list of 32-bit values (windows, a process id); empty when it has none.
inline std::vector<unsigned long> listProperty(Display* display, Window window, const char* name, Atom type)
{
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format,
                           &count, &after, &data) == Success && data) {
        if (format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// The largest viewable top-level window the window manager lists for which `wanted` holds, and its size; 0 when
// there is none.
inline Window largestWindow(Display* display, const std::function<bool(Window)>& wanted, QSize& size)
{
    Window found = 0;
    size = QSize(0, 0);
    for (unsigned long client : listProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (!wanted(client))
            continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, client, &attributes) && attributes.map_state == IsViewable
            && attributes.width * attributes.height > size.width() * size.height()) {
            found = client;
            size = QSize(attributes.width, attributes.height);
        }
    }
    return found;
}

// The largest viewable top-level window of process `pid` and its size, or 0.
inline Window windowOfProcess(Display* display, qint64 pid, QSize& size)
{
    return largestWindow(
        display,
        [&](Window client) {
            const auto owner = listProperty(display, client, "_NET_WM_PID", XA_CARDINAL);
            return !owner.empty() && qint64(owner[0]) == pid;
        },
        size);
}

// An image of `width` × `height` pixels that the X server fills through shared memory.
class SharedImage {
public:
    SharedImage(Display* display, int width, int height) : m_display(display)
    {
        const int screen = DefaultScreen(display);
        m_image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                  ZPixmap, nullptr, &m_shm, unsigned(width), unsigned(height));
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        XShmAttach(display, &m_shm);
        XSync(display, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
    }
    ~SharedImage()
    {
        XShmDetach(m_display, &m_shm);
        XDestroyImage(m_image);
        shmdt(m_shm.shmaddr);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // The pixels of `window` from (x, y) on; false when the window could not be read.
    bool read(Window window, int x, int y) { return XShmGetImage(m_display, window, m_image, x, y, AllPlanes); }
    XImage* image() const { return m_image; }

private:
    Display* m_display;
    XShmSegmentInfo m_shm{};
    XImage* m_image = nullptr;
};

// A hash of each pixel line of `image` from column `left` to `width`, eight bytes at a time, so a read of a whole
// window is hashed in a fraction of a frame.
inline std::vector<quint64> lineHashes(const XImage* image, int left, int width, int height)
{
    std::vector<quint64> lines(static_cast<size_t>(height));
    const int bytes = image->bits_per_pixel / 8;
    const int end = width * bytes;
    for (int y = 0; y < height; ++y) {
        const char* line = image->data + qsizetype(y) * image->bytes_per_line;
        quint64 hash = 1469598103934665603ull;
        int x = left * bytes;
        for (; x + 8 <= end; x += 8) {
            quint64 word;
            std::memcpy(&word, line + x, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        for (; x < end; ++x)
            hash = (hash ^ quint64(static_cast<unsigned char>(line[x]))) * 1099511628211ull;
        lines[size_t(y)] = hash;
    }
    return lines;
}

// One read of the window: when it was back, and a hash of each pixel line right of `left`.
struct Frame {
    Clock::time_point at;
    std::vector<quint64> lines;
};

// Reads the window over its own connection to the X server until stopped; keeps a frame only when it differs
// from the one before.
class Capture {
public:
    Capture(unsigned long window, int left, int width, int height)
        : m_window(window), m_left(left), m_width(width), m_height(height)
    {
        m_thread = std::thread([this] { loop(); });
    }
    ~Capture() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Reads so far.
    int reads() const { return m_reads; }
    // When the last frame that differs from the one before it was read; the epoch before any.
    Clock::time_point lastChange()
    {
        std::lock_guard lock(m_mutex);
        return m_frames.empty() ? Clock::time_point{} : m_frames.back().at;
    }
    std::vector<Frame> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    void loop()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            qFatal("no X display for the capture");
        {
            // Through shared memory when the server offers it: a read then costs the copy alone, so frames come
            // closer.
            std::optional<SharedImage> shared;
            if (XShmQueryExtension(display))
                shared.emplace(display, m_width, m_height);
            while (!m_stop) {
                XImage* image = nullptr;
                if (shared) {
                    if (!shared->read(m_window, 0, 0))
                        continue;
                    image = shared->image();
                } else {
                    image = XGetImage(display, m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes,
                                      ZPixmap);
                }
                const Clock::time_point at = Clock::now();
                if (!image)
                    continue;
                Frame frame{at, lineHashes(image, m_left, m_width, m_height)};
                if (!shared)
                    XDestroyImage(image);
                ++m_reads;
                std::lock_guard lock(m_mutex);
                if (m_frames.empty() || m_frames.back().lines != frame.lines)
                    m_frames.push_back(std::move(frame));
            }
        }
        XCloseDisplay(display);
    }

    unsigned long m_window;
    int m_left, m_width, m_height;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reads{0};
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
    std::thread m_thread;
};

// The first frame after `clicked` whose lines `lines` differ from the frame before the click, and the first frame
// from which they stay as in the last frame; -1 for either when there is none.
inline std::pair<double, double> changeAndRest(const std::vector<Frame>& frames, Clock::time_point clicked, int top, int bottom)
{
    size_t before = 0;
    while (before + 1 < frames.size() && frames[before + 1].at <= clicked)
        ++before;
    const auto linesOf = [&](const Frame& frame) {
        return std::vector<quint64>(frame.lines.begin() + top, frame.lines.begin() + bottom + 1);
    };
    double change = -1, rest = -1;
    if (frames.empty())
        return {change, rest};
    for (size_t f = before + 1; f < frames.size() && change < 0; ++f)
        if (linesOf(frames[f]) != linesOf(frames[before]))
            change = msBetween(clicked, frames[f].at);
    const std::vector<quint64> last = linesOf(frames.back());
    size_t from = frames.size() - 1;
    while (from > before + 1 && linesOf(frames[from - 1]) == last)
        --from;
    if (from > before)
        rest = msBetween(clicked, frames[from].at);
    return {change, rest};
}

} // namespace BenchCapture
