/*
 * Forks a child for each signal in the data table, starts the reporter there and raises the
 * signal, then works in the parent on what the child left behind. The wait status shows how the
 * child died, and the single text file in a temporary folder is checked for its permissions,
 * header and backtrace. The wait has to come before the folder is read, since the report is
 * written while the child is dying.
 */
#include "platform/CrashReporter.h"
#include "support/TestEnv.h"

#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// A child process starts the reporter and dies of a signal; its report must say what happened and nothing
// about the person.
class CrashTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void reportOnFatalSignal_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<QString>("name");
        QTest::newRow("segmentation fault") << int(SIGSEGV) << "SIGSEGV (invalid memory access)";
        QTest::newRow("abort") << int(SIGABRT) << "SIGABRT (aborted)";
        QTest::newRow("bus error") << int(SIGBUS) << "SIGBUS (bus error)";
    }

    void reportOnFatalSignal()
    {
        QFETCH(int, sig);
        QFETCH(QString, name);
        QTemporaryDir state;
        const QString folder = state.path() + QStringLiteral("/vimbokelve/crashes");

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Started after the fork, so the handlers exist in the child alone and the test runner
            // keeps its own. If the raised signal did not kill the child, _exit(0) would end it
            // normally and WIFSIGNALED would be false in the parent.
            CrashReporter::start(folder, QStringLiteral("2.5.0 (77)"));
            ::raise(sig);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The signal still ends the process as it would have without the reporter.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), sig);

        const QFileInfoList reports = QDir(folder).entryInfoList({"crash-*.txt"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        // The mask keeps two bits: mode 0600 leaves nothing and passes, 0640 leaves ReadGroup and
        // fails.
        QCOMPARE(reports.first().permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QFile file(reports.first().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        QVERIFY2(report.startsWith(QStringLiteral("VimboKelve crash report\nVersion: 2.5.0 (77)\nSignal: %1 %2\n")
                                       .arg(sig)
                                       .arg(name)),
                 qPrintable(report));
        // Without the marker, section 1 is empty and the frame count below fails.
        const QStringList frames = report.section(QStringLiteral("Backtrace:\n"), 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(frames.size() >= 3);
        // Frames name the module by its file name only and say where in it, e.g. "#2 platform_test_crash+0x1a2b".
        static const QRegularExpression frame(QStringLiteral("^#\\d+ ([^/ ]+\\+0x[0-9a-f]+|\\?)$"));
        for (const QString& line : frames)
            QVERIFY2(frame.match(line).hasMatch(), qPrintable(line));
        QVERIFY(report.contains(QStringLiteral(" platform_test_crash+0x")));
        QVERIFY(!report.contains(QLatin1Char('/')));
        QVERIFY(!report.contains(QDir::homePath()));
        QVERIFY(!report.contains(qEnvironmentVariable("USER", QStringLiteral("root"))));
    }
};

QTEST_MAIN(CrashTest)
#include "test_crash.moc"
