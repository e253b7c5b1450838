#include "view/map_view.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Keeps the visible part inside the content: no view shows past the (repeated) map. A view wider
// than the content (below fit) keeps the map in its middle.
MapView clamped(MapView view) {
    const QRectF c = view.content();
    if (view.zoom <= 1) {
        view.centre = c.center();
        return view;
    }
    const double half = c.width() / view.zoom / 2;
    view.centre.setX(std::clamp(view.centre.x(), c.left() + half, c.right() - half));
    view.centre.setY(std::clamp(view.centre.y(), c.top() + half, c.bottom() - half));
    return view;
}

} // namespace

QRectF MapView::visible() const {
    const QRectF c = content();
    const QSizeF size(c.width() / zoom, c.height() / zoom);
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

double fitTexelPixels(const MapView& view, QSize texels, QSizeF pixels) {
    if (texels.isEmpty() || pixels.isEmpty())
        return 1;
    return pixels.width() / (texels.width() * view.content().width());
}

double maxZoom(const MapView& view, QSize texels, QSizeF pixels) {
    return std::max(1.0, kMaxTexelPixels / fitTexelPixels(view, texels, pixels));
}

MapView withZoom(MapView view, double zoom, double limit) {
    view.zoom = std::clamp(zoom, 1.0, std::max(1.0, limit));
    return clamped(view);
}

MapView atOneToOne(MapView view, double fitTexelPixels, double limit) {
    const double zoom = 1.0 / fitTexelPixels;
    if (zoom >= 1)
        return withZoom(view, zoom, limit);
    view.zoom = zoom;
    return clamped(view);
}

MapView zoomedAbout(MapView view, QPointF at, double factor, double limit) {
    const QRectF before = view.visible();
    const QPointF anchor(before.left() + at.x() * before.width(),
                         before.top() + at.y() * before.height());
    const double floor = std::min(1.0, view.zoom);
    view.zoom = std::clamp(view.zoom * factor, floor, std::max(1.0, limit));
    const QRectF c = view.content();
    const QSizeF size(c.width() / view.zoom, c.height() / view.zoom);
    view.centre = QPointF(anchor.x() - at.x() * size.width() + size.width() / 2,
                          anchor.y() - at.y() * size.height() + size.height() / 2);
    return clamped(view);
}

MapView pannedBy(MapView view, QPointF by) {
    const QRectF v = view.visible();
    view.centre -= QPointF(by.x() * v.width(), by.y() * v.height());
    return clamped(view);
}

MapView fitted(MapView view) {
    view.zoom = 1;
    view.centre = QPointF(0.5, 0.5);
    return view;
}

QString mapViewLabel(const MapView& view, double fitTexelPixels) {
    QString text = view.atFit() ? QStringLiteral("fit")
                                : QStringLiteral("%1%").arg(std::lround(
                                      std::clamp(fitTexelPixels * view.zoom * 100, 0.0, 1e9)));
    if (view.tiled)
        text += QStringLiteral(" · tiled");
    return text;
}

} // namespace veltrane
