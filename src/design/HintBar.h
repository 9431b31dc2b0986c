#pragma once
#include "design/HintState.h"

#include <QPointer>
#include <QWidget>

class MotionValue;

// The 28-point strip at the bottom of the main window that shows the hint of the control under the pointer.
class HintBar : public QWidget {
    Q_OBJECT
public:
    explicit HintBar(HintState* hints, QWidget* parent = nullptr);

    // The hint drawn (also while it fades out); empty when none.
    QString shownGitTerm() const { return m_shownTerm; }
    QString shownDescription() const { return m_shownDescription; }
    // 0 when no hint shows, 1 when it shows fully.
    qreal presence() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void hintsChanged();

    QPointer<HintState> m_hints;
    QString m_shownTerm;
    QString m_shownDescription;
    MotionValue* m_presence;
};
