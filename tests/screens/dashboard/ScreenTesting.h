#pragma once
// What the tests of these screens share.
#include "support/TestEnv.h"

#include "design/Motion.h"

#include <QtTest>

namespace ScreenTesting {

// A process of its own with animations off: every state is reached at once.
inline void prepareProcess()
{
    TestEnv::isolateProcess();
    Motion::setReduceMotionOverride(true);
}

// Any warning fails the running test, except the offscreen platform's note that it keeps no window size hints.
inline void failOnWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
}

} // namespace ScreenTesting
