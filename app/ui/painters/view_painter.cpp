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

void drawMapView(QPainter& painter, QSizeF size, ShaderInstance& shader, const RenderFn& render,
                 const MapView& view) {
    shader.setView(view.visible());
    drawShader(painter, size, shader, render);
    if (!view.tiled)
        return;
    const QRectF v = view.visible();
    const QRectF tile((0 - v.left()) / v.width() * size.width(),
                      (0 - v.top()) / v.height() * size.height(), size.width() / v.width(),
                      size.height() / v.height());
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
