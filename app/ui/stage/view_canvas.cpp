#include "view_canvas.h"

#include <QPaintEvent>

namespace veltrane {

ViewCanvas::ViewCanvas(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ViewCanvas::setPainter(PainterRef painter) {
    const bool changed =
        !painter_ != !painter || (painter && painter_ && painter->shouldRepaint(*painter_));
    painter_ = std::move(painter);
    if (changed) {
        dirty_ = true;
        update();
    }
}

void ViewCanvas::setShape(const QRegion& shape) {
    if (shape == shape_)
        return;
    shape_ = shape;
    dirty_ = true;
    update();
}

void ViewCanvas::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // A new size (or pixel ratio) needs a new picture; a resize event alone does not say so.
    const QSize pixels = size() * dpr;
    if (dirty_ || cache_.size() != pixels || cache_.devicePixelRatio() != dpr) {
        dirty_ = false;
        // Kept from frame to frame while the size holds: a new image of this size every frame
        // costs its allocation and page faults.
        if (cache_.size() != pixels || cache_.devicePixelRatio() != dpr) {
            cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
        }
        cache_.fill(Qt::transparent);
        if (painter_ && !size().isEmpty()) {
            QPainter p(&cache_);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            ++paintCount_;
            painter_->paint(p, QSizeF(size()), render_);
        }
        if (!shape_.isEmpty()) {
            const QRegion outside = QRegion(rect()) - shape_;
            if (!outside.isEmpty()) {
                QPainter p(&cache_);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.setClipRegion(outside);
                p.fillRect(rect(), Qt::transparent);
            }
        }
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}

} // namespace veltrane
