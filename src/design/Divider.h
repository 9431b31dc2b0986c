#pragma once
#include "design/Palette.h"

#include <QPainter>
#include <QWidget>

// A 1-point rule across the width, `inset` points in from each side.
class Divider : public QWidget {
public:
    explicit Divider(AdaptiveColor color = Palette::divider, int inset = 0, QWidget* parent = nullptr)
        : QWidget(parent), m_color(color), m_inset(inset)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect().adjusted(m_inset, 0, -m_inset, 0), m_color.in(this));
    }

private:
    AdaptiveColor m_color;
    int m_inset;
};
