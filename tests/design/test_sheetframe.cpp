#include "support/WidgetTestMain.h"

#include "design/ErrorLine.h"
#include "design/Motion.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kLong = QStringLiteral("A title long enough that it cannot stand on one line of a narrow sheet and so "
                                     "goes on over a second line");

// The vertical centre of a widget in `ancestor`'s coordinates.
int middleIn(const QWidget* widget, const QWidget* ancestor)
{
    return widget->mapTo(ancestor, widget->rect().center()).y();
}

} // namespace

class SheetFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Motion::setReduceMotionOverride(true); }

    // A name from outside with direction controls is drawn in the order its characters are stored:
    // "evil\u202Eexe.txt" shows as "evilexe.txt", never as "eviltxt.exe", on one line, wrapped or cut.
    void namesShowTheirStoredOrder_data()
    {
        QTest::addColumn<int>("mode"); // 0: one line, 1: wrapping, 2: at most one line
        QTest::newRow("one line") << 0;
        QTest::newRow("wrapping") << 1;
        QTest::newRow("line limit") << 2;
    }
    void namesShowTheirStoredOrder()
    {
        QFETCH(int, mode);
        const auto picture = [mode](const QString& text) {
            TokenLabel label(text, Palette::textPrimary, Typography::body);
            label.setWordWrap(mode == 1);
            if (mode == 2)
                label.setMaximumLines(1);
            label.resize(300, 40);
            return label.grab().toImage();
        };
        const QString stored = QStringLiteral("invoice");
        for (const char16_t control : {u'\u202E', u'\u202D', u'\u2067', u'\u200F'}) {
            const QString name = stored + QChar(control) + QStringLiteral("exe.txt");
            QCOMPARE(picture(name), picture(stored + QStringLiteral("exe.txt")));
        }
        QVERIFY(picture(stored + QStringLiteral("exe.txt")) != picture(stored + QStringLiteral("txt.exe")));
    }

    // The symbol and the trailing parts sit on the title's first line, whether the title wraps or keeps to one line;
    // a one-line title keeps its own width, a wrapping one takes what the parts leave.
    void headerRow_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<QString>("title");
        QTest::newRow("one line") << false << QStringLiteral("Compare Changes");
        QTest::newRow("wrapping") << true << kLong;
    }
    void headerRow()
    {
        QFETCH(bool, wraps);
        QFETCH(QString, title);
        SheetFrame sheet({360, 300});
        auto* label = new TokenLabel(title, Palette::textPrimary, Typography::title);
        label->setWordWrap(wraps);
        auto* pill = new TokenLabel(QStringLiteral("Kept"), Palette::success, Typography::codeSmall);
        auto* close = new TokenLabel(QStringLiteral("×"), Palette::textSecondary, Typography::headline);
        auto* subtitle = wrappingText(QStringLiteral("Below"), Palette::textTertiary, Typography::body);
        QWidget* header = sheet.addHeader(
            label, {.symbol = QStringLiteral("eye"), .trailing = {pill, close}, .below = {subtitle}, .after = 16});
        sheet.column()->addStretch(1);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        QCOMPARE(header->objectName(), QStringLiteral("header"));
        QCOMPARE(label->objectName(), QStringLiteral("title"));
        auto* symbol = header->findChild<SymbolView*>();
        QVERIFY(symbol);
        QCOMPARE(symbol->symbol(), QStringLiteral("eye"));
        const int lineHeight = QFontMetrics(label->font()).height();
        const int firstLine = label->mapTo(header, QPoint(0, 0)).y() + lineHeight / 2;
        QVERIFY(qAbs(middleIn(symbol, header) - firstLine) <= 1);
        if (wraps) {
            QVERIFY(label->shownLines().size() >= 2);
            QCOMPARE(pill->mapTo(header, QPoint(0, 0)).y(), label->mapTo(header, QPoint(0, 0)).y());
        } else {
            QCOMPARE(label->width(), label->sizeHint().width());
            QVERIFY(qAbs(middleIn(pill, header) - middleIn(label, header)) <= 1);
        }
        // In order, the last part at the trailing edge, and nothing overlapping.
        QVERIFY(symbol->geometry().right() < label->geometry().left());
        QVERIFY(label->geometry().right() < pill->geometry().left());
        QVERIFY(pill->geometry().right() < close->geometry().left());
        QCOMPARE(close->mapTo(header, QPoint(close->width(), 0)).x(), header->width());

        // The line below 6 points under the title, and the space after it belongs to the header.
        QCOMPARE(subtitle->mapTo(header, QPoint(0, 0)).y(), label->mapTo(header, QPoint(0, label->height())).y() + 6);
        QCOMPARE(header->height(), subtitle->mapTo(header, QPoint(0, subtitle->height())).y() + 16);
    }

    // A header without a symbol starts its title at the leading edge; a line that doesn't wrap keeps its width; a
    // hidden line leaves no space.
    void headerWithoutSymbol()
    {
        SheetFrame sheet({360, 300});
        auto* title = wrappingText(QStringLiteral("GitHub Details"), Palette::textPrimary, Typography::title);
        auto* detail = new TokenLabel(QStringLiteral("3 files"), Palette::textTertiary, Typography::caption);
        QWidget* header = sheet.addHeader(title, {.below = {detail}, .after = 0});
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!header->findChild<SymbolView*>());
        QCOMPARE(title->x(), 0);
        QCOMPARE(title->width(), header->width());
        QCOMPARE(detail->width(), detail->sizeHint().width());
        QCOMPARE(header->height(), detail->mapTo(header, QPoint(0, detail->height())).y());
        // A hidden line takes its gap with it.
        detail->hide();
        header->layout()->activate();
        QCOMPARE(header->layout()->heightForWidth(header->width()), title->heightForWidth(title->width()));
    }

    // Every line of the sentence shows, the symbol on its first line and the hint beneath it (in line with a leading
    // sentence); a centred line is as wide as its sentence and centred; no message hides the line.
    void errorLine_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("wraps");
        const QString longSentence = QStringLiteral("Couldn’t back up your project because the cloud did not answer "
                                                    "in time. Check your connection and try again in a moment.");
        QTest::newRow("centred, short") << true << QStringLiteral("Couldn’t back up.") << false;
        QTest::newRow("centred, long") << true << longSentence << true;
        QTest::newRow("leading, long") << false << longSentence << true;
    }
    void errorLine()
    {
        QFETCH(bool, centred);
        QFETCH(QString, sentence);
        QFETCH(bool, wraps);
        QWidget window;
        window.setFixedSize(320, 300);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* line = new ErrorLine(ErrorLine::Look{.centred = centred});
        column->addWidget(line);
        column->addStretch(1);
        line->setMessage(sentence);
        line->setHint(QStringLiteral("Try again."));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        TokenLabel* text = line->label();
        auto* symbol = line->findChild<SymbolView*>();
        const int left = symbol->mapTo(&window, QPoint(0, 0)).x();
        const int right = window.width() - text->mapTo(&window, QPoint(text->width(), 0)).x();
        if (centred)
            QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(right)));
        else
            QCOMPARE(left, 0);
        QCOMPARE(text->shownLines().size() > 1, wraps);
        QVERIFY(text->height() >= text->heightForWidth(text->width())); // every line shown
        const int firstLine = text->mapTo(&window, QPoint(0, 0)).y() + QFontMetrics(text->font()).height() / 2;
        QVERIFY(qAbs(middleIn(symbol, &window) - firstLine) <= 1);
        QVERIFY(line->hint()->isVisible());
        if (!centred)
            QCOMPARE(line->hint()->mapTo(&window, QPoint(0, 0)).x(), text->mapTo(&window, QPoint(0, 0)).x());
        QVERIFY(line->hint()->y() > text->geometry().bottom());
        QVERIFY(line->height() > line->hint()->geometry().bottom());

        line->setMessage(std::nullopt);
        QVERIFY(!line->isVisible());
    }

    // A sheet that fits its content right after a new sentence gets the new height, before any event runs.
    void errorLineMeasuredAtOnce()
    {
        QWidget window;
        window.setFixedWidth(320);
        auto* column = new QVBoxLayout(&window);
        auto* line = new ErrorLine;
        column->addWidget(line);
        line->setMessage(QStringLiteral("Short."));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int oneLine = line->heightForWidth(300);
        line->setMessage(QStringLiteral("A much longer sentence that needs a second line and a third one too, at "
                                        "this width, before it has said everything it has to say."));
        QVERIFY(line->heightForWidth(300) >= 3 * oneLine);
    }
};

VK_WIDGET_TEST_MAIN(SheetFrameTest)
#include "test_sheetframe.moc"
