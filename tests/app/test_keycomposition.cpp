// The key composition's table made ahead of typing, in a real window on the X display: not while no field that
// takes text has the focus, then once, in the turns after a field takes it, with no key pressed; the keys typed
// afterwards come out as typed, and the table is not made again.
#include "platform/KeyComposition.h"
#include "support/FailOnWarnings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Keys typed through the X server (the test display, which this process's environment names), as a person types
// them.
void typeKeys(const QStringList& keys)
{
    const TestEnv::ProcessResult result =
        TestEnv::runProcess(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    QVERIFY2(result.ok(), result.err.constData());
}

QtMessageHandler g_next = nullptr;
int g_tablesMade = 0;

// The input context names the locale it reads the table for as it makes it.
void countTables(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "qt.xkb.compose") == 0 && message.startsWith(QLatin1String("detected locale")))
        ++g_tablesMade;
    g_next(type, context, message);
}

} // namespace

class KeyCompositionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableMadeOnceAFieldHasTheFocus()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.xkb.compose.debug=true"));
        g_next = qInstallMessageHandler(countTables);
        const auto restore = qScopeGuard([] {
            qInstallMessageHandler(g_next);
            QLoggingCategory::setFilterRules(QString());
        });
        KeyComposition::prepareBeforeTyping();

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Open"));
        auto* name = new QLineEdit;
        auto* note = new QLineEdit;
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(name), static_cast<QWidget*>(note)})
            layout->addWidget(w);
        button->setFocus();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusObject(), button);
        QTest::qWait(100);
        QCOMPARE(g_tablesMade, 0);

        name->setFocus();
        QTRY_COMPARE(g_tablesMade, 1);
        QVERIFY(name->text().isEmpty());
        note->setFocus();
        name->setFocus();
        QTest::qWait(100);
        QCOMPARE(g_tablesMade, 1);

        typeKeys({QStringLiteral("a"), QStringLiteral("shift+b")});
        QTRY_COMPARE(name->text(), QStringLiteral("aB"));
        QCOMPARE(g_tablesMade, 1);
    }
};

int main(int argc, char* argv[])
{
    if (!TestEnv::useXDisplay())
        return 1;
    // Qt's own composition, not a desktop's input method.
    qunsetenv("QT_IM_MODULE");
    QApplication app(argc, argv);
    KeyCompositionTest test;
    return TestSupport::runFailingOnWarnings(&test, argc, argv);
}

#include "test_keycomposition.moc"
