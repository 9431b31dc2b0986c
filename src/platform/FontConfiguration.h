#pragma once
// The system's font configuration, read ahead of the first text.
#include <thread>

namespace FontConfiguration {

// Reads fontconfig's configuration and font caches (some 400 files) on a thread of its own, so that the first text
// the window lays out finds them read instead of reading them then. Had the window's thread come to them first, it
// reads its own and this one is dropped. The handle waits for the thread when it goes.
std::jthread readAhead();

} // namespace FontConfiguration
