/*
 * Runs FcInit() on a thread that wait() joins once; later calls return immediately.
 */
#include "platform/FontConfigRead.h"

#include <fontconfig/fontconfig.h>

FontConfigRead::FontConfigRead() : m_thread([] { FcInit(); }) {}

FontConfigRead::~FontConfigRead()
{
    wait();
}

void FontConfigRead::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
