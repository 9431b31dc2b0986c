/*
 * Shows the current hint in a strip of fixed height and fades it by a single animated presence
 * value. Changes in HintState lead to hintsChanged(), which copies the texts and sets the
 * animation's target; each animation step then asks for a repaint.
 */
#include "design/HintBar.h"

#include "design/GitHintRow.h"
#include "design/HintState.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>

namespace {
constexpr int kBarHeight = 28;
constexpr int kBarPadX = 16;
constexpr int kSymbolSize = 10;
constexpr qreal kShift = 2;
constexpr MotionToken kHintMotion{MotionToken::Kind::easeInOut, 0.15};
}

qreal HintBar::presence() const { return m_presence->value(); }

QSize HintBar::sizeHint() const { return {400, kBarHeight}; }

void HintBar::hintsChanged()
{
    const std::optional<QString> term = m_hints ? m_hints->gitTerm() : std::nullopt;
    if (term) {
        m_shownTerm = *term;
        // Runs for either signal, so a description arriving after its term is picked up by the
        // second call.
        m_shownDescription = m_hints->description().value_or(QString());
        m_presence->animateTo(1, kHintMotion);
    } else {
        // The last hint stays drawn while it fades out.
        m_presence->animateTo(0, kHintMotion);
    }
    update();
}

void HintBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::surface.in(this));
    p.fillRect(QRect(0, 0, width(), 1), Palette::divider.in(this));
    const qreal presence = m_presence->value();
    // The background and divider are painted before this return, so the strip looks the same
    // without a hint.
    if (presence <= 0 || m_shownTerm.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // Set after the background is filled, so only the row fades.
    p.setOpacity(presence);
    // The row starts 2 lower and settles as presence reaches 1; with reduced motion it only fades.
    const qreal shift = Motion::reduceMotion() ? 0 : (1 - presence) * kShift;
    const qreal midY = (height() + 1) / 2.0 + shift;
    GitHintRow{m_shownTerm, m_shownDescription, kSymbolSize, Palette::textTertiary}.paint(p, this, kBarPadX, midY);
}

// Presence starts at 0, so even a hint that is already set fades in.
HintBar::HintBar(HintState* hints, QWidget* parent)
    : QWidget(parent), m_hints(hints), m_presence(new MotionValue(0, [this] { update(); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kBarHeight);
    if (hints) {
        connect(hints, &HintState::gitTermChanged, this, &HintBar::hintsChanged);
        connect(hints, &HintState::descriptionChanged, this, &HintBar::hintsChanged);
    }
    hintsChanged();
}
