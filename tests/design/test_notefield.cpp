/*
 * Checks when a note field shows its placeholder, how it takes and passes on keyboard focus, and
 * how a long elided label shares a row with a button. The tests build real widgets, drive the
 * field with simulated keys and focus calls, and read back state, geometry or a grabbed picture.
 */
#include "support/WidgetTestMain.h"

#include "design/Motion.h"
#include "design/NoteField.h"
#include "design/PlainButton.h"
#include "design/SheetParts.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

class NoteFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Motion::setReduceMotionOverride(true); }

    // The placeholder shows only while the note is exactly empty; what is typed is kept as typed.
    void placeholder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("one space") << QStringLiteral(" ") << false;
        QTest::newRow("line break") << QStringLiteral("\n") << false;
        QTest::newRow("text") << QStringLiteral("Added a page") << false;
    }
    void placeholder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, placeholder);
        NoteField field(QStringLiteral("e.g. Updated the homepage layout"), 72, 10);
        field.resize(300, 72);
        field.show();
        // Typing and clearing first means the "empty" row checks that the placeholder comes back,
        // not merely that a new field has one.
        QTest::keyClicks(field.editor(), QStringLiteral("x"));
        field.editor()->clear();
        // Empty parts are kept: "\n" splits into two empty strings, so the loop types nothing,
        // presses Return once and types nothing again. An empty text gives one empty part and no
        // Return.
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(field.editor(), Qt::Key_Return);
            QTest::keyClicks(field.editor(), lines[i]);
        }
        QCOMPARE(field.showsPlaceholder(), placeholder);
        QCOMPARE(field.text(), typed);
        // Holds for the row with a line break too: the field does not grow with its text.
        QCOMPARE(field.height(), 72);
    }

    // Tab moves on from the field rather than typing a tab; the ring shows only for focus from the keyboard.
    void keyboardFocus()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new NoteField(QString(), 60, 8);
        auto* after = new PlainButton(QStringLiteral("Next"), Typography::caption, Palette::accent);
        after->setTakesFocus(true);
        auto* before = new PlainButton(QStringLiteral("Before"), Typography::caption, Palette::accent);
        before->setTakesFocus(true);
        // Tab order follows the order in which the widgets join the window here, not the order
        // they were constructed in.
        column->addWidget(before);
        column->addWidget(field);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        // A widget has keyboard focus only in the active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Taken before the test puts focus in the field, so the later comparison shows that the
        // ring is painted and not just reported.
        const QImage plain = field->grab().toImage();

        field->editor()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!field->showsFocusRing());
        // Focus has to leave the field first, so that Tab can enter it again from the button
        // before it.
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(field->editor()->hasFocus());
        QVERIFY(field->showsFocusRing());
        QVERIFY(field->grab().toImage() != plain);
        QTest::keyClick(field->editor(), Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        QVERIFY(!field->showsFocusRing());
        QCOMPARE(field->text(), QString());
    }

    // A long elided label leaves its row's button whole and keeps its text whole.
    void elidedLabel()
    {
        QWidget row;
        // Fixed, so the row cannot widen for the path and the label has to give way.
        row.setFixedWidth(200);
        auto* layout = new QHBoxLayout(&row);
        const QString path = QStringLiteral("certificates/production/payments-gateway.internal.example.com.pem");
        auto* label = new TokenLabel(path, Palette::textSecondary, Typography::codeSmall);
        label->setMaximumLines(1);
        label->setElideMode(Qt::ElideRight);
        auto* button = new PlainButton(QStringLiteral("Don’t include"), Typography::captionSemibold, Palette::danger);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(label->text(), path);
        // QRect::right() is the last column inside the rectangle, so a strict "less than" means
        // the two share no column.
        QVERIFY(label->geometry().right() < button->geometry().left());
        QCOMPARE(button->width(), button->sizeHint().width());
    }
};

VK_WIDGET_TEST_MAIN(NoteFieldTest)
#include "test_notefield.moc"
