#pragma once
#include "git/GitRunner.h"

#include <QtTest>

namespace TestSupport {

// The limit of a wait on work that runs git: generous for two busy cores under the sanitizers.
inline constexpr int gitWaitMs = 60000;

// Waits until no run of git is in flight, so that whatever was started has come back; false after gitWaitMs.
[[nodiscard]] inline bool waitUntilGitIsIdle()
{
    return QTest::qWaitFor([] { return GitService::runsInFlight() == 0; }, gitWaitMs);
}

} // namespace TestSupport
