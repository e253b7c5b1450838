#include "view_painter.h"

#include <QPaintDevice>
#include <cmath>

namespace veltrane {

QSize devicePixels(QPainter& painter, QSizeF size) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return QSize(std::max(1, int(std::lround(size.width() * dpr))),
                 std::max(1, int(std::lround(size.height() * dpr))));
}

void drawShader(QPainter& painter, QSizeF size, const ShaderInstance& shader,
                const RenderFn& render) {
    if (!render || size.isEmpty())
        return;
    Result<ImageRef> image = render(shader, devicePixels(painter, size));
    if (!image || !*image)
        return;
    painter.drawImage(QRectF(QPointF(0, 0), size), (*image)->pixels());
}

namespace {

// Where the map's tile k (-1, 0 or 1 across and down) stands on the canvas.
QRectF tileRect(QSizeF size, const QRectF& visible, int kx, int ky) {
    const QSizeF tile(size.width() / visible.width(), size.height() / visible.height());
    return {QPointF((kx - visible.left()) / visible.width() * size.width(),
                    (ky - visible.top()) / visible.height() * size.height()),
            tile};
}

void outlineCentreTile(QPainter& painter, QSizeF size, const MapView& view) {
    const QRectF tile = tileRect(size, view.visible(), 0, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A dark line under a light one reads on any map.
    painter.setPen(QPen(QColor(0, 0, 0, 150), 3));
    painter.drawRect(tile);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1, Qt::DashLine));
    painter.drawRect(tile);
    painter.restore();
}

} // namespace

MapTarget mapTarget(QSizeF canvas, const MapView& view, bool repeatable) {
    const QRectF v = view.visible();
    // Each tile whole or more on the canvas: the map once at a tile's size, shown at each tile,
    // costs less than the canvas.
    if (repeatable && view.tiled && v.width() >= 1 && v.height() >= 1)
        return {QSizeF(canvas.width() / v.width(), canvas.height() / v.height()),
                QRectF(0, 0, 1, 1), true};
    return {canvas, v, false};
}

void drawMapImage(QPainter& painter, QSizeF canvas, const MapView& view, const MapTarget& target,
                  const QImage& image) {
    if (!target.repeated) {
        painter.drawImage(QRectF(QPointF(0, 0), canvas), image);
    } else {
        const QRectF whole(QPointF(0, 0), canvas);
        for (int ky = -1; ky <= 1; ++ky)
            for (int kx = -1; kx <= 1; ++kx)
                if (const QRectF r = tileRect(canvas, view.visible(), kx, ky); r.intersects(whole))
                    painter.drawImage(r, image);
    }
    if (view.tiled)
        outlineCentreTile(painter, canvas, view);
}

void renderMapView(QPainter& painter, QSizeF canvas, ShaderInstance& shader, const RenderFn& render,
                   const MapView& view, const MapTarget& target) {
    if (!render || target.size.isEmpty())
        return;
    shader.setView(target.view);
    Result<ImageRef> image = render(shader, devicePixels(painter, target.size));
    if (image && *image)
        drawMapImage(painter, canvas, view, target, (*image)->pixels());
}

void CheckerPainter::paint(QPainter& painter, QSizeF size) {
    static const QColor base = QColor::fromRgba(0xFF15171C);
    static const QColor light = QColor::fromRgba(0xFF191C22);
    painter.fillRect(QRectF(QPointF(0, 0), size), base);
    for (int y = 0; y < size.height(); y += kCell)
        for (int x = 0; x < size.width(); x += kCell)
            if ((x / kCell + y / kCell) % 2 == 0)
                painter.fillRect(QRectF(x, y, kCell, kCell), light);
}

} // namespace veltrane
