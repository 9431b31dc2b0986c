#pragma once
class QObject;

namespace TestSupport {
// Runs `test` as QTest::qExec does, and every Qt warning of the main thread fails the test function it happens
// in (messages the test ignores with QTest::ignoreMessage excepted).
int runFailingOnWarnings(QObject* test, int argc, char** argv);
}
