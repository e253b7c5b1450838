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
