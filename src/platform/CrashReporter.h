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

} // namespace CrashReporter
