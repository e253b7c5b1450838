#include "view_painter.h"

#include <QPaintDevice>
#include <cmath>

namespace veltrane {

void drawShader(QPainter& painter, QSizeF size, const ShaderInstance& shader,
                const RenderFn& render) {
    if (!render || size.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(std::lround(size.width() * dpr))),
                       std::max(1, int(std::lround(size.height() * dpr))));
    Result<ImageRef> image = render(shader, pixels);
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

void drawMapView(QPainter& painter, QSizeF size, ShaderInstance& shader, const RenderFn& render,
                 const MapView& view) {
    shader.setView(view.visible());
    drawShader(painter, size, shader, render);
    if (view.tiled)
        outlineCentreTile(painter, size, view);
}

QSizeF repeatTileSize(QSizeF size, const MapView& view) {
    const QRectF v = view.visible();
    if (!view.tiled || v.width() < 1 || v.height() < 1)
        return {};
    return {size.width() / v.width(), size.height() / v.height()};
}

void drawRepeatedMap(QPainter& painter, QSizeF size, ShaderInstance& shader,
                     const RenderFn& render, const MapView& view) {
    const QSizeF tile = repeatTileSize(size, view);
    if (!render || tile.isEmpty())
        return;
    shader.setView(QRectF(0, 0, 1, 1));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(std::lround(tile.width() * dpr))),
                       std::max(1, int(std::lround(tile.height() * dpr))));
    Result<ImageRef> image = render(shader, pixels);
    if (!image || !*image)
        return;
    const QRectF canvas(QPointF(0, 0), size);
    for (int ky = -1; ky <= 1; ++ky)
        for (int kx = -1; kx <= 1; ++kx) {
            const QRectF r = tileRect(size, view.visible(), kx, ky);
            if (r.intersects(canvas))
                painter.drawImage(r, (*image)->pixels());
        }
    outlineCentreTile(painter, size, view);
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
