#pragma once
#include "design/Shadows.h"
#include "projects/NavigationState.h"

#include <QTimer>
#include <QWidget>

class MotionValue;
class ShadowCanvas;
class StaggeredEntry;

// One glossary line: the friendly term, an arrow, the git term, a rule and the explanation (two lines at most)
// on a card that takes the hover shadow under the pointer.
class GlossaryItemRow : public QWidget {
    Q_OBJECT
public:
    GlossaryItemRow(const GlossaryEntry& entry, int index, QWidget* parent = nullptr);

    const GlossaryEntry& entry() const { return m_entry; }
    // The explanation's lines as drawn at the current width.
    QStringList descriptionLines() const;
    // The terms' lines as drawn in their columns: each term whole, over as many lines as it needs.
    QStringList friendlyTermLines() const;
    QStringList gitTermLines() const;
    bool isHovering() const { return m_hovering; }
    StaggeredEntry* staggeredEntry() const { return m_staggered; }
    QRectF shadowShape() const;
    QList<ShadowLayer> shadowLayers() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QStringList linesFor(int width) const;
    void entryChanged();

    GlossaryEntry m_entry;
    bool m_hovering = false;
    MotionValue* m_hover;
    StaggeredEntry* m_staggered;
};

// The glossary screen: every friendly term beside the git term it stands for, entering one row after another.
class GlossaryView : public QWidget {
    Q_OBJECT
public:
    explicit GlossaryView(QWidget* parent = nullptr);

    QList<GlossaryItemRow*> rows() const { return m_rows; }
    bool appeared() const { return m_appeared; }
    void setEntryDelay(std::chrono::milliseconds delay) { m_entryTimer.setInterval(delay); }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void setAppeared(bool appeared);

    QList<GlossaryItemRow*> m_rows;
    bool m_appeared = false;
    QTimer m_entryTimer;
};
