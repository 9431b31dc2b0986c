/*
 * Draws one GitHintRow with padding around it, building the row afresh from the stored texts for
 * both measuring and painting.
 */
#include "design/GitTermTip.h"

#include "design/GitHintRow.h"
#include "design/Shadows.h"
#include "projects/AppSettings.h"
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kTipPadX = 12;
constexpr int kTipPadY = 8;
}

QSize GitTermTip::sizeHint() const
{
    // A row of 100 by 14 gives 124 by 30; paintEvent() starts at the same left padding, so the two
    // must change together.
    return GitHintRow{m_git, m_hint}.size() + QSize(2 * kTipPadX, 2 * kTipPadY);
}

void GitTermTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    GitHintRow{m_git, m_hint}.paint(p, this, kTipPadX, height() / 2.0);
}

GitTermTip::GitTermTip(const QString& git, const QString& hint, QWidget* parent)
    : QWidget(parent), m_git(git), m_hint(hint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
