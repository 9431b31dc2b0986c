#pragma once
#include "projects/Term.h"

#include <QWidget>
#include <chrono>

// The popover's content: the terminal symbol, the git text and, when there is one, "·" and the hint.
class GitTermTip : public QWidget {
    Q_OBJECT
public:
    GitTermTip(const QString& git, const QString& hint, QWidget* parent = nullptr);
    QString git() const { return m_git; }
    QString hint() const { return m_hint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_git;
    QString m_hint;
};
