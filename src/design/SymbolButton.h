#pragma once
#include "design/Palette.h"

#include <QAbstractButton>
#include <QWidget>

class FocusRing;

// A borderless button that is only a symbol (a banner's dismiss "xmark"), drawn at `size` in `tint`.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    int m_size;
    AdaptiveColor m_tint;
    FocusRing* m_focusRing;
};
