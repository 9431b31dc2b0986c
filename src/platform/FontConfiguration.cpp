/*
 * Runs FcInit() on a std::jthread, which joins when destroyed.
 */
#include "platform/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace FontConfiguration {

std::jthread readAhead()
{
    return std::jthread([] { FcInit(); });
}

} // namespace FontConfiguration
