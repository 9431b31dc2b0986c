/*
 * Tests the diff view by handing it parsed diff text and reading back what its model, list and
 * pixels show. One test counts rows around the cap of 5,000 lines and checks the note row that
 * follows them, another draws rows of several kinds in the light and the dark look and samples
 * their backgrounds, and the last gives the view a line far wider than itself. The text goes
 * through GitService::parseDiff, so the results depend on that parser as well as on the view.
 */
#include "support/WidgetTestMain.h"
#include "design/DiffContentView.h"
#include "design/ApplicationLook.h"
#include "design/Palette.h"
#include "git/GitDiff.h"
#include "support/TestEnv.h"
#include "design/DiffLineModel.h"
#include "design/DiffLineDelegate.h"

#include <QListView>
#include <QScrollBar>
#include <QtTest>

Q_DECLARE_METATYPE(Look)

namespace {

QList<DiffLine> numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("+line %1\n").arg(i);
    return GitService::parseDiff(text);
}

// `fill` drawn over the view's surface, as the row shows it.
QColor composed(const AdaptiveColor& fill, Look look)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Palette::surface.resolve(look));
    QPainter painter(&image);
    // The painter blends source-over by default, so a translucent fill mixes with the surface
    // while an opaque one replaces it.
    painter.fillRect(image.rect(), fill.resolve(look));
    painter.end();
    return image.pixelColor(0, 0);
}

// Allows each channel to differ by 2, which absorbs rounding in the blending: 100 against 102
// passes, 100 against 103 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class DiffViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // The expected notes group thousands with commas, as in "5,000", so the locale is fixed
        // instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void capAndNote_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("total"); // the count of a diff read only as far as shown; -1: the lines are all
        QTest::newRow("none") << 0 << 0 << QString() << -1;
        QTest::newRow("one") << 1 << 1 << QString() << -1;
        QTest::newRow("exactly the cap") << 5000 << 5000 << QString() << -1;
        // 5,001 lines give 5,000 line rows and one note row, so the row count equals the line
        // count by coincidence and only the note shows that the cap took effect.
        QTest::newRow("one over") << 5001 << 5001 << "Showing first 5,000 of 5,001 lines" << -1;
        QTest::newRow("many over") << 12840 << 5001 << "Showing first 5,000 of 12,840 lines" << -1;
        // Here the lines handed over do not exceed the cap; the larger total alone must bring up
        // the note.
        QTest::newRow("the shown lines of many, counted")
            << 5000 << 5001 << "Showing first 5,000 of 412,840 lines" << 412840;
        QTest::newRow("all lines, counted") << 5000 << 5000 << QString() << 5000;
    }
    void capAndNote()
    {
        QFETCH(int, lines);
        QFETCH(int, rows);
        QFETCH(QString, note);
        QFETCH(int, total);
        DiffContentView view;
        view.setLines(numberedLines(lines), total);
        DiffLineModel* model = view.model();
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->hasNote(), !note.isEmpty());
        if (rows > 0) {
            // The last row is the note when there is one, otherwise the last line itself. With no
            // rows there is no last index to ask for.
            const QModelIndex last = model->index(rows - 1);
            QCOMPARE(last.data(DiffLineModel::IsNoteRole).toBool(), !note.isEmpty());
            QCOMPARE(last.data().toString(), note.isEmpty() ? QStringLiteral("+line %1").arg(lines - 1) : note);
        }
        // The caller's lines are shared, not copied.
        QCOMPARE(model->lines().size(), lines);
    }

    void rowsDrawnByType_data()
    {
        QTest::addColumn<Look>("look");
        QTest::newRow("light") << Look::light;
        QTest::newRow("dark") << Look::dark;
    }
    void rowsDrawnByType()
    {
        QFETCH(Look, look);
        applyApplicationLook(look);
        // Lines are expected to be typed by how they begin: "---dashes removed" stands inside the
        // hunk, yet its row is listed below with the header fill and weight. The blank line must
        // keep a row of its own, and "+last" must count without a closing line break.
        const QList<DiffLine> lines = GitService::parseDiff(QStringLiteral(
            "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,3 +1,3 @@\n same\n-old\n+new\n"
            "---dashes removed\n\\ No newline at end of file\n\n+last"));
        struct Expected {
            QString text;
            // Empty means that the row has no fill and the bare surface must show.
            std::optional<AdaptiveColor> fill;
            bool semibold;
        };
        const QList<Expected> expected{
            {"diff --git a/a.txt b/a.txt", Palette::surfaceHover, true},
            {"--- a/a.txt", Palette::surfaceHover, true},
            {"+++ b/a.txt", Palette::surfaceHover, true},
            {"@@ -1,3 +1,3 @@", Palette::surfaceHover, true},
            {" same", std::nullopt, false},
            {"-old", Palette::dangerSubtle, false},
            {"+new", Palette::successSubtle, false},
            {"---dashes removed", Palette::surfaceHover, true},
            {"\\ No newline at end of file", std::nullopt, false},
            {"", std::nullopt, false},
            {"+last", Palette::successSubtle, false},
        };
        DiffContentView view;
        view.resize(400, 400);
        view.setLines(lines);
        view.show();
        // Row rectangles and the picture are only meaningful once the window has been laid out and
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QListView* list = view.list();
        const QImage picture = view.grab().toImage();
        QCOMPARE(view.model()->rowCount(), expected.size());
        for (int row = 0; row < expected.size(); ++row) {
            const QModelIndex index = view.model()->index(row);
            QCOMPARE(index.data().toString(), expected[row].text);
            const auto type = DiffLineType(index.data(DiffLineModel::TypeRole).toInt());
            QCOMPARE(DiffLineDelegate::lineFont(type).weight() >= QFont::DemiBold, expected[row].semibold);
            const QRect rect = list->visualRect(index);
            // Every row, the empty one included, is one line high.
            QCOMPARE(rect.height(), DiffLineDelegate::lineHeight());
            // The sample is taken near the right edge, clear of these short texts, so it hits
            // background and not a glyph. The row rectangle is in viewport coordinates but the
            // picture is of the whole view, hence the mapping.
            const QPoint inView = list->viewport()->mapTo(&view, QPoint(rect.right() - 30, rect.center().y()));
            const QColor pixel = picture.pixelColor(inView);
            const QColor wanted = expected[row].fill ? composed(*expected[row].fill, look)
                                                     : Palette::surface.resolve(look);
            QVERIFY2(near(pixel, wanted), qPrintable(QStringLiteral("row %1: %2 instead of %3")
                                                         .arg(row)
                                                         .arg(pixel.name(), wanted.name())));
        }
    }

    void longLineStaysOnOneRow()
    {
        DiffContentView view;
        view.resize(300, 200);
        view.setLines(GitService::parseDiff(QStringLiteral("+") + QString(3000, u'x') + QStringLiteral("\n+short")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QListView* list = view.list();
        QCOMPARE(list->visualRect(view.model()->index(0)).height(), DiffLineDelegate::lineHeight());
        // A maximum of 0 means there is nothing to scroll sideways. With the row height and width
        // checks, this shows that 3,000 characters neither wrap nor widen the list.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(list->visualRect(view.model()->index(0)).width() <= list->viewport()->width());
    }
};

VK_WIDGET_TEST_MAIN(DiffViewTest)
#include "test_diffview.moc"
