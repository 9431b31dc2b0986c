#pragma once
// The main function of the interface's tests: like QTEST_MAIN, and every Qt warning a test function causes
// fails that function (messages the test ignores with QTest::ignoreMessage excepted).
#include "FailOnWarnings.h"

#include <QApplication>
#include <QtTest>

#define VK_WIDGET_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char* argv[])                                                                             \
    {                                                                                                            \
        QTest::Internal::callInitMain<TestObject>();                                                             \
        QApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                 \
        TestObject tc;                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                               \
        return TestSupport::runFailingOnWarnings(&tc, argc, argv);                                               \
    }
