#include "support/TestEnv.h"

#include <cstdio>
#include <cstdlib>

namespace TestEnv {
QString require(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "The test environment is not running: %s is not set (run the tests with make test).\n", name);
        std::abort();
    }
    return QString::fromUtf8(value);
}
}
