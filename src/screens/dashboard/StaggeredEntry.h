#pragma once
#include <QObject>
#include <functional>

class MotionValue;

// The staggered entry of a list item: while not released the item is transparent and 8 points lower; once
// released it settles with the entry motion after 0.05 s per position (at most 0.4 s). Under reduce motion it
// shows at once. The owner paints with opacity() and offset() and is told on every change.
class StaggeredEntry : public QObject {
    Q_OBJECT
public:
    StaggeredEntry(int index, std::function<void()> onChange, QObject* parent);

    void setReleased(bool released);
    bool isReleased() const { return m_released; }
    qreal opacity() const;
    qreal offset() const;
    // Resting in place.
    bool isSettled() const;

private:
    int m_index;
    bool m_released = false;
    MotionValue* m_progress;
};
