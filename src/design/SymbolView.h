#pragma once
#include "design/Palette.h"

#include <QWidget>
#include <span>

// A symbol shown at a size in a token colour. The symbol name stays readable (symbol()) for tests.
class SymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
public:
    SymbolView(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    AdaptiveColor tint() const { return m_tint; }
    void setTint(AdaptiveColor tint);
    void setOpacity(qreal opacity);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    int m_size;
    AdaptiveColor m_tint;
    qreal m_opacity = 1;
};
