/*
 * Drives a TextField inside a shown window, using real key and mouse events, and reads the result
 * back as pixels, widget geometry and focus. The outline test runs once per data row and compares
 * one pixel of the outline before, during and after keyboard focus. The other two build a single
 * field and check where its symbol, text, trailing part and placeholder stand, and how hiding,
 * typing or setting text changes that. Focus checks wait for an active window first, because a
 * widget holds keyboard focus only inside one.
 */
#include "support/WidgetTestMain.h"
#include "DesignTestSupport.h"

#include "design/PlainButton.h"
#include "design/SymbolView.h"
#include "design/TextField.h"
#include "design/TokenLabel.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Lets the optional colour be a cell of the test table, whose columns hold metatypes.
Q_DECLARE_METATYPE(std::optional<AdaptiveColor>)

class TextFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tab reaches the text; the outline takes the focus colour in a look that has one and keeps its own otherwise.
    void outlineFollowsKeyboardFocus_data()
    {
        QTest::addColumn<AdaptiveColor>("stroke");
        QTest::addColumn<std::optional<AdaptiveColor>>("focusStroke");
        QTest::addColumn<AdaptiveColor>("focused");
        QTest::newRow("form field") << Palette::border << std::optional<AdaptiveColor>(Palette::accent) << Palette::accent;
        // Without a focus colour the expected focused colour is the stroke itself, so the row
        // proves that focus leaves the outline alone.
        QTest::newRow("inline rename") << Palette::info << std::optional<AdaptiveColor>() << Palette::info;
        QTest::newRow("search") << Palette::border << std::optional<AdaptiveColor>() << Palette::border;
    }
    void outlineFollowsKeyboardFocus()
    {
        QFETCH(AdaptiveColor, stroke);
        QFETCH(std::optional<AdaptiveColor>, focusStroke);
        QFETCH(AdaptiveColor, focused);
        Host window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new PlainButton(QStringLiteral("Before"), Typography::caption, Palette::accent);
        before->setTakesFocus(true);
        auto* field = new TextField(QStringLiteral("Name"),
                                    TextField::Look{.stroke = stroke, .focusStroke = focusStroke, .tight = true});
        auto* after = new PlainButton(QStringLiteral("After"), Typography::caption, Palette::accent);
        after->setTakesFocus(true);
        column->addWidget(before);
        column->addWidget(field);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The middle of the top edge lies on the outline and well away from its corners.
        const QPoint top(field->width() / 2, 0);
        // Puts focus on a known widget ahead of the field, so the outline is first read unfocused
        // and the next Tab has one place to go.
        before->setFocus(Qt::OtherFocusReason);
        COMPARE_COLOR(pixelOf(field, top), stroke.in(field));

        QTest::keyClick(&window, Qt::Key_Tab);
        // Focus has to land on the inner line edit, not on the field around it, or the typed text
        // below would go nowhere.
        QVERIFY(field->edit()->hasFocus());
        COMPARE_COLOR(pixelOf(field, top), focused.in(field));
        QTest::keyClicks(field->edit(), QStringLiteral("Plans"));
        QCOMPARE(field->text(), QStringLiteral("Plans"));

        QTest::keyClick(field->edit(), Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        COMPARE_COLOR(pixelOf(field, top), stroke.in(field));
    }

    // The symbol stands at the leading inset and the text `spacing` after it; a trailing part ends at the
    // trailing inset, and a hidden one gives its room back to the text.
    void symbolTextAndTrailingPart()
    {
        Host window;
        auto* column = new QVBoxLayout(&window);
        // QMargins takes left, top, right, bottom, so both side insets are 12.
        const QMargins insets(12, 8, 12, 8);
        auto* field = new TextField(QStringLiteral("Search"),
                                    TextField::Look{.insets = insets,
                                                    .symbol = QStringLiteral("magnifyingglass"),
                                                    .symbolSize = 13,
                                                    .spacing = 8,
                                                    .tight = true});
        auto* clear = new SymbolView(QStringLiteral("xmark.circle.fill"), 13, Palette::textTertiary);
        field->addTrailing(clear);
        column->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto* symbol = field->findChild<SymbolView*>();
        // The trailing part is a SymbolView child of the field too, so the lookup by type must be
        // shown to have found the leading one.
        QVERIFY(symbol != clear);
        QCOMPARE(symbol->symbol(), QStringLiteral("magnifyingglass"));
        QCOMPARE(symbol->geometry(), QRect(12, (field->height() - 13) / 2, 13, 13));
        QCOMPARE(field->edit()->x(), 12 + 13 + 8);
        QCOMPARE(clear->parentWidget(), field);
        // QRect::right() is the last column inside the rectangle, one less than the edge, hence
        // the extra 1 here and in the next check.
        QCOMPARE(clear->geometry().right(), field->width() - 12 - 1);
        QCOMPARE(field->edit()->geometry().right() + 8 + 1, clear->x());

        clear->hide();
        // The layout may take up the freed room only once events have run, so this check retries
        // instead of reading the geometry at once.
        QTRY_COMPARE(field->edit()->geometry().right(), field->width() - 12 - 1);
    }

    // The placeholder at the text's edge shows exactly while the field is empty, and a click on it reaches the
    // text behind it.
    void placeholderAtEdgePassesClicks()
    {
        Host window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new TextField(QStringLiteral("ghp_xxxxxxxxxxxx"),
                                    TextField::Look{.font = Typography::code, .tight = true, .placeholderAtEdge = true});
        auto* other = new PlainButton(QStringLiteral("Other"), Typography::caption, Palette::accent);
        other->setTakesFocus(true);
        column->addWidget(field);
        column->addWidget(other);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TokenLabel* placeholder = field->placeholderLabel();
        QVERIFY(placeholder != nullptr);
        QCOMPARE(placeholder->text(), QStringLiteral("ghp_xxxxxxxxxxxx"));
        // The line edit's own placeholder must stay empty, or the same words would be drawn twice.
        QVERIFY(field->edit()->placeholderText().isEmpty());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->x(), field->edit()->x());

        // Moves focus away first, so that the click is what brings it to the text.
        other->setFocus(Qt::OtherFocusReason);
        const QPoint onText = placeholder->geometry().center();
        // Hit testing has to skip the label. A simulated click goes straight to the widget it is
        // given, so the target is looked up here just as the window would find it.
        QCOMPARE(field->childAt(onText), field->edit());
        QTest::mouseClick(field->childAt(onText), Qt::LeftButton, {}, field->edit()->mapFrom(field, onText));
        QVERIFY(field->edit()->hasFocus());

        // A single space already counts as text: the placeholder follows emptiness, not visible
        // characters.
        QTest::keyClicks(field->edit(), QStringLiteral(" "));
        QVERIFY(placeholder->isHidden());
        QTest::keyClick(field->edit(), Qt::Key_Backspace);
        QVERIFY(placeholder->isVisible());
        // Text set from code must hide the placeholder just as typing does.
        field->setText(QStringLiteral("ghp_1"));
        QVERIFY(placeholder->isHidden());
    }
};

VK_WIDGET_TEST_MAIN(TextFieldTest)
#include "test_textfield.moc"
