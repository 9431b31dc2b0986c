/*
 * Stacks three layers to show a diff: this frame fills a rounded surface, a transparent list view
 * draws the rows over it, and an overlay covers the list's square corners and strokes the border.
 * Lines given to setLines() go straight to the model, whose reset makes the list lay itself out
 * again. The overlay is outside the layout, so the resize handler keeps it at the frame's size and
 * on top.
 */
#include "design/DiffContentView.h"

#include "design/DiffLineDelegate.h"
#include "design/DiffLineModel.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/Typography.h"
#include "design/PlainText.h"

#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8;
QPainterPath roundedBox(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// Drawn over the list: the parent's background outside the rounded box (the list is clipped to it) and the outline.
class Outline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, a 1-wide pen covers whole pixels instead of straddling two and
        // blurring.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(rect());
        // Subtracting the box from the full rectangle leaves the four corners and a thin rim,
        // painted in the background colour so the list seems clipped.
        painter.fillPath(outside.subtracted(roundedBox(box)), Palette::background.in(this));
        painter.setPen(QPen(Palette::border.in(this), 1));
        painter.drawPath(roundedBox(box));
    }
};

} // namespace

DiffContentView::DiffContentView(QWidget* parent)
    : QFrame(parent), m_model(new DiffLineModel(this)), m_list(new QListView(this)), m_outline(new Outline(this))
{
    setObjectName(QStringLiteral("diffContent"));
    auto* layout = new QVBoxLayout(this);
    // One pixel free on each side keeps the rows off the outline.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("diffLines"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiffLineDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(DiffLineDelegate::lineHeight() * 3);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    // Rows are laid out 200 at a time with control returning to the event loop in between, so a
    // diff of thousands of lines doesn't hold up the window.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    // List and viewport both stay unfilled, or they would hide the surface painted by the frame
    // beneath.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    // The overlay covers the whole list, so without this it would swallow clicks meant for the
    // rows.
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outline->raise();
}

void DiffContentView::setLines(QList<DiffLine> lines, qsizetype total)
{
    m_model->setLines(std::move(lines), total);
}

void DiffContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), Palette::surface.in(this));
}

void DiffContentView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}
