/*
 * Brings a content widget in and out by running m_progress between 0 and 1 and deriving opacity,
 * offset, blur and the box's own height from it. setShown() picks the target and the kind of
 * motion, and apply() turns the current value into a Frame. During the motion the content is
 * parked outside the box on m_stage and paintEvent() draws a picture of it; at rest the real
 * widgets take their place. Resizes and layout requests from the content also lead to apply(),
 * which is guarded against re-entry.
 */
#include "design/TransitionBox.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/MotionValue.h"
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVariantAnimation>

TransitionPair TransitionBox::bannerTransition(bool reduceMotion)
{
    if (reduceMotion)
        return {{0, 0, 0}, {0, 0, 0}};
    return {{0, -8, 0}, {0, 0, 0}};
}

void TransitionBox::setShown(bool shown, bool animated)
{
    const qreal target = shown ? 1 : 0;
    // A repeated animated call leaves a running motion alone, while one without animation still
    // jumps if the end is not reached. Both sides get 1 added because qFuzzyCompare() does not
    // work against 0.
    if (shown == m_shown && (animated || qFuzzyCompare(m_progress->value() + 1, target + 1)))
        return;
    m_shown = shown;
    m_reduceMotion = Motion::reduceMotion();
    // A fade still running would go on writing m_progress against the new motion.
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    // In a window that is not visible nobody would see the motion, so it goes straight to the end.
    if (!animated || !window()->isVisible()) {
        m_progress->jumpTo(target);
        apply();
        return;
    }
    if (m_reduceMotion) {
        // A plain fade, which the motion value would skip.
        auto* fade = new QVariantAnimation(this);
        // Starting from the current value lets a fade reversed halfway continue without a jump.
        fade->setStartValue(m_progress->value());
        fade->setEndValue(target);
        fade->setDuration(Motion::fadeOut.durationMs());
        fade->setEasingCurve(Motion::fadeOut.easing());
        connect(fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { m_progress->jumpTo(value.toReal()); });
        m_fadeAnimation = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_progress->animateTo(target, shown ? Motion::screen : Motion::fadeOut);
    }
    apply();
}

int TransitionBox::contentHeight(int width) const
{
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

int TransitionBox::heightForWidth(int width) const
{
    const qreal progress = m_progress->value();
    // Content 80 high at progress 0.5 makes the box 40 high. Under reduce motion the box stays at
    // the full 80 until the content has gone, so that only the opacity changes.
    const qreal open = m_reduceMotion ? (progress > 0 || m_shown ? 1.0 : 0.0) : progress;
    return qRound(contentHeight(width) * open);
}

QSize TransitionBox::sizeHint() const
{
    const QSize content = m_content->sizeHint();
    return {content.width(), heightForWidth(width() > 0 ? width() : content.width())};
}

QSize TransitionBox::minimumSizeHint() const
{
    // A minimum height of 0 lets the layout close the box completely.
    return {m_content->minimumSizeHint().width(), 0};
}

bool TransitionBox::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_stage || watched == m_content) && event->type() == QEvent::LayoutRequest)
        apply();
    return QWidget::eventFilter(watched, event);
}

void TransitionBox::resizeEvent(QResizeEvent*)
{
    apply();
}

void TransitionBox::apply()
{
    if (m_applying)
        return; // taking the picture may lay the content out again
    const QScopedValueRollback<bool> applying(m_applying, true);
    const qreal progress = m_progress->value();
    const TransitionPair pair = m_transition(m_reduceMotion);
    // The direction chooses which look applies at progress 0; at progress 1 both meet in full
    // opacity, no offset and no blur.
    const ViewTransition& from = m_shown ? pair.insertion : pair.removal;
    const qreal rest = 1 - progress;
    // With the banner's insertion (opacity 0, offset -8), progress 0.25 gives opacity 0.25 and an
    // offset of -6.
    const qreal opacity = from.opacity + (1 - from.opacity) * progress;
    const qreal offset = from.offsetY * rest;
    const qreal blur = from.blurRadius * rest;

    const int height = contentHeight(width());
    // The content keeps its full height even while the box is partly closed; the box's own edge
    // cuts off what does not fit.
    m_content->setGeometry(0, 0, width(), height);
    m_frame = {opacity, blur, QRect(0, qRound(offset), width(), height)};
    // For a height of 40 the stage goes to y = -180 and ends at -140, well above the box.
    if (opacity < 1 || blur > 0.05) {
        // On its way: drawn from a picture of the content, which stays out of view meanwhile. Graphics effects
        // would nest with those of the controls inside and fail to paint.
        m_stage->setGeometry(0, -2 * height - 100, width(), height);
        m_picture = m_content->grab();
    } else {
        m_stage->setGeometry(m_frame.place);
        // A null picture tells paintEvent() that the real content is in place and there is nothing
        // to draw.
        m_picture = QPixmap();
    }
    // On the way out the box stays visible until the progress reaches 0, otherwise the motion
    // would not be seen.
    setVisible(m_shown || progress > 0);
    updateGeometry();
    update();
}

void TransitionBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setOpacity(m_frame.opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_frame.blur > 0.05) {
        // A soft picture for the blur: scaled down and drawn back up.
        const qreal scale = 1 / (1 + m_frame.blur / 2);
        // A blur of 2 halves the picture before it is stretched back over the place. At least one
        // pixel is kept each way, so the scaled picture is not empty.
        const QPixmap soft = m_picture.scaled((QSizeF(m_picture.size()) * scale).toSize().expandedTo(QSize(1, 1)),
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(m_frame.place, soft);
        return;
    }
    p.drawPixmap(m_frame.place.topLeft(), m_picture);
}

TransitionBox::TransitionBox(QWidget* content, Transition transition, QWidget* parent)
    : QWidget(parent), m_stage(new QWidget(this)), m_content(content), m_transition(transition)
{
    m_content->setParent(m_stage);
    m_content->move(0, 0);
    // Created before the event filters are installed, since they can call apply(), which reads
    // m_progress.
    m_progress = new MotionValue(0, [this] { apply(); }, this);
    // The content's size changed.
    m_stage->installEventFilter(this);
    m_content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Starts hidden, in line with m_shown false and a progress of 0.
    hide();
}
