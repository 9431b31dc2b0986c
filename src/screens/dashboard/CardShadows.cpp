/*
 * Draws card shadows on a shared parent and fades widgets by covering them. Casters register
 * callbacks that the canvas calls at each paint, so shadows follow the current state; a property
 * on the caster leads shadowChanged back to its canvas.
 */
#include "screens/dashboard/CardShadows.h"

#include <QEvent>
#include <QPainter>

QList<ShadowLayer> cardShadow(qreal hover, qreal opacity)
{
    auto lerp = [hover](double a, double b) { return a + (b - a) * hover; };
    QList<ShadowLayer> layers;
    // Both tables are read with the same index, so cardHover needs at least as many layers as
    // card. At hover 0.25, radii 4 and 12 would give 6.
    for (size_t i = 0; i < std::size(Shadows::card); ++i) {
        const ShadowLayer& a = Shadows::card[i];
        const ShadowLayer& b = Shadows::cardHover[i];
        layers.append({Shadows::black(lerp(a.color.dark().a, b.color.dark().a) * opacity,
                                      lerp(a.color.light().a, b.color.light().a) * opacity),
                       lerp(a.radius, b.radius), lerp(a.y, b.y)});
    }
    return layers;
}

void ShadowCanvas::cast(QWidget* caster, qreal radius, std::function<QRectF()> shape,
                        std::function<QList<ShadowLayer>()> layers)
{
    // Entries of deleted widgets are dropped here; until then paintEvent skips them. A second call
    // for a live widget adds a second shadow.
    m_casters.removeIf([](const Caster& c) { return c.widget.isNull(); });
    m_casters.append({caster, radius, std::move(shape), std::move(layers)});
    caster->setProperty("vkShadowCanvas", QVariant::fromValue(static_cast<QObject*>(this)));
    update();
}

void ShadowCanvas::shadowChanged(QWidget* caster)
{
    auto* canvas = qobject_cast<ShadowCanvas*>(caster->property("vkShadowCanvas").value<QObject*>());
    if (canvas == nullptr || !caster->isVisible())
        return;
    const QRect around(caster->mapTo(canvas, QPoint()), caster->size());
    // The margins must cover the shadow's reach, larger below: a 200×80 caster at (100, 50)
    // repaints 232×120 from (84, 34).
    canvas->update(around.marginsAdded(QMargins(16, 16, 16, 24)));
}

void ShadowCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look look = lookOf(this);
    for (const Caster& caster : std::as_const(m_casters)) {
        QWidget* widget = caster.widget;
        if (widget == nullptr || !widget->isVisibleTo(this))
            continue;
        // Kept in a local because the span below points into its data.
        const QList<ShadowLayer> layers = caster.layers();
        const QRectF shape = caster.shape().translated(widget->mapTo(this, QPoint()));
        Shadows::paint(painter, shape, caster.radius, std::span<const ShadowLayer>(layers.constData(), layers.size()), look);
    }
}

BackgroundVeil::BackgroundVeil(QWidget* covered) : QWidget(covered)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

void BackgroundVeil::setAmount(qreal amount)
{
    m_amount = std::clamp<qreal>(amount, 0, 1);
    setVisible(m_amount > 0.001);
    // Children added to the covered widget later stack above the veil, so it is raised again.
    if (isVisible())
        raise();
    update();
}

bool BackgroundVeil::eventFilter(QObject* watched, QEvent* event)
{
    // The veil is in no layout, so it copies the size itself; returning false leaves the event to
    // the covered widget.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void BackgroundVeil::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_amount);
    painter.fillRect(rect(), Palette::background.in(this));
}
