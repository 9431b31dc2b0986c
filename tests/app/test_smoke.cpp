#include <QtTest>

class SmokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qtRuns() { QVERIFY(QCoreApplication::instance() != nullptr); }
};

QTEST_MAIN(SmokeTest)
#include "test_smoke.moc"
