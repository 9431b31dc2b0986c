#pragma once
#include <thread>

// Reads the desktop's font configuration (fontconfig's files and caches) on a thread of its own, started before the
// application object is made; the window's first look at the fonts then finds it read instead of reading it on the
// window's thread. wait() (or the destructor) ends the thread: the program waits before it shows its window.
class FontConfigRead {
public:
    FontConfigRead();
    ~FontConfigRead();
    FontConfigRead(const FontConfigRead&) = delete;
    FontConfigRead& operator=(const FontConfigRead&) = delete;

    void wait();

private:
    std::thread m_thread;
};
