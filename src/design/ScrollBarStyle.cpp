/*
 * Replaces the base style's scroll bar with a slim handle and passes other controls through to it.
 * subControlRect computes the geometry used for drawing, so the painted handle follows the same
 * layout that the style reports for the slider. The metrics fix the bar's thickness and the
 * shortest handle.
 */
#include "design/ScrollBarStyle.h"

#include "design/Palette.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace {
constexpr int kExtent = 10;
constexpr int kMinimumHandle = 24;
}

// QProxyStyle takes ownership of the base style.
ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return kExtent;
    case PM_ScrollBarSliderMin: return kMinimumHandle;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ScrollBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    // A click on the track jumps there, as the handle alone is the control.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                     const QWidget* widget) const
{
    // The cast yields null for an option of another type, and such a call goes to the base style.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Computed in 64 bits, since the distance between two int limits can exceed int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0)
        handle = int(std::max<qint64>(kMinimumHandle, qint64(bar->pageStep) * length / (range + bar->pageStep)));
    // A track shorter than the minimum handle gets a handle of its own length, which keeps the
    // free length below from going negative.
    handle = std::min(handle, length);
    // The handle moves over the track left free by its own length. For a range of 0 to 300, page
    // step 100 and length 200, the handle is 100 * 200 / 400 = 50, and position 150 of 300 puts
    // its start at 75 of the free 150.
    const int start =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    auto span = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height()) : QRect(r.x(), r.y() + from, r.width(), size);
    };
    // Slider and page areas share the track without a gap: in that example 0 to 75, 75 to 125 and
    // 125 to 200. The arrow buttons get empty rectangles, so they take no room.
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine: return {};
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return span(start, handle);
    case SC_ScrollBarSubPage: return span(0, start);
    case SC_ScrollBarAddPage: return span(start + handle, length - start - handle);
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: a clear track
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Inset from the track: 3 points at the ends, 2 on the far side and 1 on the near side.
    QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    handle = horizontal ? handle.adjusted(3, 2, -3, -3) : handle.adjusted(2, 3, -3, -3);
    const bool active = bar->activeSubControls & SC_ScrollBarSlider;
    const AdaptiveColor tint = Palette::textTertiary.opacity(active ? 0.7 : 0.45);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Without a widget the colour is resolved from the option's palette instead.
    painter->setBrush(widget ? tint.in(widget) : tint.in(bar->palette));
    // A bar 10 across minus insets of 2 and 3 leaves 5, so a radius of 2.5 rounds the ends fully.
    painter->drawRoundedRect(handle, 2.5, 2.5);
    painter->restore();
}
