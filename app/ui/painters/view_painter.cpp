#include "painters/view_painter.h"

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

// `tile` is where the centre tile was painted.
void outlineCentreTile(QPainter& painter, const QRectF& tile) {
    // A light line between two dark ones reads on any map. It runs outside the centre tile with
    // a gap, so the pixels on both sides of each seam, the ones the repeat is there to show, are
    // never covered. Whole pixels and solid lines: an antialiased dashed outline costs a view's
    // frame as much as a fifth of its render.
    const QRect r = tile.toAlignedRect().adjusted(0, 0, -1, -1); // strokes the tile's own edge
    const int out = kSeamGap + 1;                                // the first line's distance
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1));
    painter.drawRect(r.adjusted(-out, -out, out, out));
    painter.drawRect(r.adjusted(-out - 2, -out - 2, out + 2, out + 2));
    painter.setPen(QPen(QColor(255, 255, 255, 210), 1));
    painter.drawRect(r.adjusted(-out - 1, -out - 1, out + 1, out + 1));
    painter.restore();
}

} // namespace

MapTarget mapTarget(QSizeF canvas, const MapView& view, bool repeatable) {
    const QRectF v = view.visible();
    // Each tile whole or more on the canvas: the map once at a tile's size, shown at each tile,
    // costs less than the canvas.
    if (repeatable && view.tiled && v.width() >= 1 && v.height() >= 1)
        return {QSizeF(canvas.width() / v.width(), canvas.height() / v.height()),
                QRectF(0, 0, 1, 1), true, QPointF()};
    if (view.zoom < 1) {
        // Below fit the content is drawn smaller, in the canvas's middle; nothing past it.
        const QRectF c = view.content();
        const QSizeF size(canvas.width() * c.width() / v.width(),
                          canvas.height() * c.height() / v.height());
        const QPointF at((c.left() - v.left()) / v.width() * canvas.width(),
                         (c.top() - v.top()) / v.height() * canvas.height());
        return {size, c, false, at};
    }
    return {canvas, v, false, QPointF()};
}

void drawMapImage(QPainter& painter, QSizeF canvas, const MapView& view, const MapTarget& target,
                  const QImage& image) {
    QRectF centre = tileRect(canvas, view.visible(), 0, 0);
    if (!target.repeated) {
        // At whole device pixels, so a map at 1:1 is a plain copy of its texels.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPointF at(std::round(target.origin.x() * dpr) / dpr,
                         std::round(target.origin.y() * dpr) / dpr);
        painter.drawImage(QRectF(at, target.size), image);
    } else {
        // Unscaled at whole device pixels, so each tile is a plain copy: the tiles then stand a
        // fraction of a pixel from where tileRect puts them, which no eye can tell.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Converted once to the canvas's format, so the nine copies are plain copies.
        QImage tile = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tile.setDevicePixelRatio(dpr);
        const QPointF step(image.width() / dpr, image.height() / dpr);
        const QPointF first = tileRect(canvas, view.visible(), -1, -1).topLeft() * dpr;
        const QPointF origin(std::round(first.x()) / dpr, std::round(first.y()) / dpr);
        const QRectF whole(QPointF(0, 0), canvas);
        centre = QRectF(origin + step, QSizeF(step.x(), step.y()));
        for (int ky = 0; ky < 3; ++ky)
            for (int kx = 0; kx < 3; ++kx) {
                const QPointF at(origin.x() + kx * step.x(), origin.y() + ky * step.y());
                if (QRectF(at, QSizeF(step.x(), step.y())).intersects(whole))
                    painter.drawImage(at, tile);
            }
    }
    if (view.tiled)
        outlineCentreTile(painter, centre);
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
