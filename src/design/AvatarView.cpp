/*
 * Checks the address once in the constructor, fetches the picture in a detached coroutine and
 * repaints when it arrives. Until then, m_usable and the null m_picture decide what paintEvent
 * draws.
 */
#include "design/AvatarView.h"

#include "design/Icons.h"
#include "design/Palette.h"
#include "services/HttpClient.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

namespace {

// The parameters are taken by value because the coroutine outlives the constructor's call. The
// QPointer turns null if the view is destroyed during the wait. An exception, a status outside 200
// to 299 or undecodable data leaves the image null, and `show` is not called.
QCoro::Task<> load(QPointer<AvatarView> view, QUrl url, std::function<void(AvatarView*, QImage)> show)
{
    Http::Request request;
    request.url = url;
    QImage image;
    try {
        const Http::Response response = co_await Http::send(std::move(request));
        if (response.status >= 200 && response.status <= 299)
            image.loadFromData(response.body);
    } catch (const std::exception&) {
    }
    if (view && !image.isNull())
        show(view, image);
}

} // namespace

AvatarView::AvatarView(const std::optional<QString>& address, int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    const QUrl url = address ? QUrl(*address, QUrl::StrictMode) : QUrl();
    m_usable = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    if (m_usable)
        load(this, url, [](AvatarView* view, QImage image) {
            view->m_picture = std::move(image);
            view->update();
        });
}

void AvatarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    p.fillPath(clip, Palette::surfaceHover.in(this));
    if (!m_picture.isNull()) {
        // Fills the square keeping its proportions.
        const QSize scaled = m_picture.size().scaled(m_size, m_size, Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture in a 32 pixel view scales to 64 by 32 and starts at x = -16, so the
        // clip cuts both sides equally.
        const QRectF target((m_size - scaled.width()) / 2.0, (m_size - scaled.height()) / 2.0, scaled.width(), scaled.height());
        p.drawImage(target, m_picture);
    } else if (!m_usable) {
        // The symbol keeps its share of the circle: 14 pixels at size 32, 28 at size 64.
        const qreal symbol = m_size * 14.0 / 32.0;
        Icons::paint(p, QRectF((m_size - symbol) / 2, (m_size - symbol) / 2, symbol, symbol), QStringLiteral("person.fill"),
                     Palette::textTertiary.in(this));
    }
}
