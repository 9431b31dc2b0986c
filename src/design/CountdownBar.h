#pragma once
#include "projects/SettingsChoices.h"
#include "projects/Term.h"

#include <QWidget>

// The determinate indicator: a 6-point track and an accent fill that grows from the leading end as the time runs
// out (a countdown) or the work gets done.
class CountdownBar : public QWidget {
    Q_OBJECT
public:
    explicit CountdownBar(QWidget* parent = nullptr);
    // The share done, 0 to 1.
    void setDone(qreal done);
    qreal done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_done = 0;
};
