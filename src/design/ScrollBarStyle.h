#pragma once
#include <QProxyStyle>

// The application's style: Fusion, with one slim scroll bar everywhere: a rounded handle on a clear track, no
// arrows, 10 points across.
class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ScrollBarStyle(QStyle* base);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
