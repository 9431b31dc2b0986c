#pragma once
// What the benchmarks of the real window share: the X display, an isolated home, the application's names.
#include "BenchSupport.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <cstdio>

namespace BenchWindow {

// False (and says why) without an X display; else the process uses it and a home of its own.
inline bool prepare()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run bench/window-bench.sh\n");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    TestEnv::isolateProcess();
    Bench::isolateGit(qEnvironmentVariable("HOME"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}

// The names the program gives itself, so that its settings are where it keeps them.
inline void nameApplication()
{
    QApplication::setApplicationName(QStringLiteral("VimboKelve"));
    QApplication::setOrganizationDomain(QStringLiteral("vimbokelve.org"));
}

} // namespace BenchWindow
