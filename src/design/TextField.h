#pragma once
#include "design/TintedBox.h"

#include <QMargins>

class QLineEdit;

// The one-line text field of every form: the platform's frame gone, the text and placeholder in the body font,
// `insets` inside a rounded rectangle of radius 8 filled with `fill` and outlined by the border colour (the
// accent while it has the focus).
class TextField : public TintedBox {
    Q_OBJECT
public:
    TextField(const QString& placeholder, AdaptiveColor fill = Palette::surface, QMargins insets = {10, 6, 10, 6},
              QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // Shows `text` unless the field already holds it (the cursor stays where it is then).
    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QLineEdit* m_edit;
};
