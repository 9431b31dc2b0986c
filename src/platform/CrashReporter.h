#pragma once
#include <QString>

// A local crash reporter: on a fatal signal it writes a short report (signal, version, backtrace of module names
// and offsets) into a folder under the XDG state folder, then lets the signal end the process as it would have.
// Nothing is sent anywhere; the report holds no paths and no user data.
namespace CrashReporter {

// "<XDG state folder>/vimbokelve/crashes".
QString defaultFolder();

// Creates `folder` (mode 0700) and installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
// `version` is written into every report. Later calls replace the folder and the version.
void start(const QString& folder, const QString& version);

// Writes one line per frame to the descriptor `out`: "#<index> <module>+0x<offset>" for a frame inside an
// executable mapping that `maps` (an open /proc/<pid>/maps, or -1) lists, with the module's file name only, and
// "#<index> ?" for any other; at most 64 frames. Async-signal-safe.
void writeFrames(int out, int maps, void* const* frames, int count);

} // namespace CrashReporter
