#include "stage/view_canvas.h"

#include <QPaintEvent>
#include <cstring>

namespace veltrane {

ViewCanvas::ViewCanvas(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, parent != nullptr);
}

bool ViewCanvas::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) {
        setAttribute(Qt::WA_OpaquePaintEvent, parentWidget() != nullptr);
        backdropPlaces_.clear();
    }
    return QWidget::event(e);
}

void ViewCanvas::backdropChanged() {
    backdropPlaces_.clear();
    update();
}

void ViewCanvas::changeEvent(QEvent* e) {
    // What lies beneath may paint otherwise (an inactive window may take other colours).
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange ||
        e->type() == QEvent::ActivationChange)
        backdropChanged();
    QWidget::changeEvent(e);
}

bool ViewCanvas::refreshBackdrop() {
    std::vector<QWidget*> beneath;
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        beneath.push_back(w);
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    std::vector<QRect> places{QRect(origin, size())};
    for (QWidget* w : beneath)
        places.emplace_back(w->mapTo(window(), QPoint(0, 0)), w->size());
    if (places == backdropPlaces_ && backdrop_.size() == cache_.size() &&
        backdrop_.devicePixelRatio() == cache_.devicePixelRatio())
        return false;
    backdropPlaces_ = std::move(places);
    backdrop_ = QImage(cache_.size(), QImage::Format_ARGB32_Premultiplied);
    backdrop_.setDevicePixelRatio(cache_.devicePixelRatio());
    backdrop_.fill(Qt::transparent);
    QPainter p(&backdrop_);
    // From the window down, each widget's own painting of the canvas's place; what an ancestor's
    // mask hides of the canvas, Qt hides of the canvas too.
    for (auto w = beneath.rbegin(); w != beneath.rend(); ++w) {
        const QPoint at = mapTo(*w, QPoint(0, 0));
        const QRegion place = QRegion(QRect(at, size())) & (*w)->rect();
        if (!place.isEmpty())
            (*w)->render(&p, place.boundingRect().topLeft() - at, place,
                         (*w)->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    return true;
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
    // Kept from frame to frame while the size holds: a new image of this size every frame
    // costs its allocation and page faults.
    if (cache_.size() != pixels || cache_.devicePixelRatio() != dpr) {
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        dirty_ = true;
    }
    if (parentWidget() && refreshBackdrop())
        dirty_ = true;
    if (dirty_) {
        dirty_ = false;
        const bool opaque = parentWidget() != nullptr;
        if (opaque && !cache_.isNull())
            std::memcpy(cache_.bits(), backdrop_.constBits(), std::size_t(cache_.sizeInBytes()));
        else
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
                if (opaque)
                    p.drawImage(QPointF(0, 0), backdrop_);
                else
                    p.fillRect(rect(), Qt::transparent);
            }
        }
    }
    QPainter p(this);
    // Opaque, the picture replaces what the window held there: a plain copy.
    if (parentWidget())
        p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(0, 0), cache_);
}

} // namespace veltrane
