#pragma once
// What every fuzz target shares: an application object, settings kept away from the user's, the input as text.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace Fuzz {

inline void start()
{
    static const QByteArray home = QDir::tempPath().toUtf8() + "/vimbokelve-fuzz-home";
    QDir().mkpath(QString::fromUtf8(home));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(bytes(data, size));
}

// A property that must hold for every input; a broken one stops the run like a crash.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

// Runs a parser that may reject its input with an exception; any other failure is a finding.
template <class Parse>
void tolerate(Parse parse)
{
    try {
        parse();
    } catch (const std::exception&) {
    }
}

} // namespace Fuzz

#define VK_FUZZ_INITIALIZE                                                                                      \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                         \
    {                                                                                                          \
        Fuzz::start();                                                                                         \
        return 0;                                                                                              \
    }
