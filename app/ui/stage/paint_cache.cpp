#include "stage/paint_cache.h"

#include <QPainter>

namespace veltrane {

void PaintCache::paint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    const qreal dpr = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * dpr;
    if (image_.size() != pixels || image_.devicePixelRatio() != dpr) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        QPainter p(&image_);
        draw(p);
    }
    // Qt clips this to the region that needs painting.
    QPainter p(&widget);
    p.drawImage(QPointF(0, 0), image_);
}

} // namespace veltrane
