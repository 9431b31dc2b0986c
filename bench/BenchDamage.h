#pragma once
// Follows what a program draws into its window from outside it: the X server reports each drawing into the window
// (the Damage extension) to a thread of its own over its own connection, and only then is the part of the window
// asked for read (through shared memory). While the window is still nothing is read, so the reading takes no time
// from the program it watches.
#include "BenchCapture.h"

#include <QRect>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace BenchDamage {

using BenchCapture::Clock;
using BenchCapture::Frame;

class Watch {
public:
    // Follows the drawings into `window`; after each one reads `area` (window coordinates) unless it is empty.
    Watch(unsigned long window, QRect area) : m_window(window), m_area(area)
    {
        m_thread = std::thread([this] { loop(); });
        // The area as it is before anything is asked of the program.
        while (!m_ready)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ~Watch() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Reads of the area that differ from the read before them; the first is the read at the start.
    std::vector<Frame> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    // When each drawing into the window was reported (any part of it).
    std::vector<Clock::time_point> updates()
    {
        std::lock_guard lock(m_mutex);
        return m_updates;
    }
    // When the area last changed (the start read before any change).
    Clock::time_point lastChange()
    {
        std::lock_guard lock(m_mutex);
        return m_frames.empty() ? Clock::time_point{} : m_frames.back().at;
    }
    // The lines of the area now (as last read).
    std::vector<quint64> current()
    {
        std::lock_guard lock(m_mutex);
        return m_frames.empty() ? std::vector<quint64>{} : m_frames.back().lines;
    }

private:
    void loop()
    {
        Display* display = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0;
        if (!display || !XDamageQueryExtension(display, &eventBase, &errorBase) || !XShmQueryExtension(display))
            qFatal("the X server offers no Damage or shared-memory extension");
        std::optional<BenchCapture::SharedImage> image;
        if (!m_area.isEmpty())
            image.emplace(display, m_area.width(), m_area.height());
        const auto read = [&] {
            if (!image || !image->read(m_window, m_area.x(), m_area.y()))
                return;
            Frame frame{Clock::now(), BenchCapture::lineHashes(image->image(), 0, m_area.width(), m_area.height())};
            std::lock_guard lock(m_mutex);
            if (m_frames.empty() || m_frames.back().lines != frame.lines)
                m_frames.push_back(std::move(frame));
        };
        const Damage damage = XDamageCreate(display, m_window, XDamageReportNonEmpty);
        XSync(display, False);
        read();
        m_ready = true;
        while (!m_stop) {
            if (!XPending(display)) {
                pollfd wait{ConnectionNumber(display), POLLIN, 0};
                poll(&wait, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const Clock::time_point at = Clock::now();
            // Emptied first: a drawing from here on is reported again, so the last state is always read.
            XDamageSubtract(display, damage, None, None);
            {
                std::lock_guard lock(m_mutex);
                m_updates.push_back(at);
            }
            read();
        }
        XDamageDestroy(display, damage);
        image.reset();
        XCloseDisplay(display);
    }

    unsigned long m_window;
    QRect m_area;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
    std::vector<Clock::time_point> m_updates;
    std::thread m_thread;
};

} // namespace BenchDamage
