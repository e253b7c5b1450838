#include "stage/viewport.h"

#include "painters/view_painter.h"
#include "palette.h"
#include "stage/framed_canvas.h"
#include "stage/view_canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace veltrane {

namespace {
constexpr int kViewportRadius = 16;
} // namespace

Viewport::Viewport(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Viewport::setCanvasFrame(const QRect& frame) {
    if (frame == canvasFrame_)
        return;
    canvasFrame_ = frame;
    cache_.invalidate();
    update();
    // The shadow lies beneath the views, and it moves without them when a page comes or goes.
    for (ViewCanvas* canvas : findChildren<ViewCanvas*>())
        canvas->backdropChanged();
}

void Viewport::resizeEvent(QResizeEvent*) {
    // Children are clipped to the rounded box.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kViewportRadius, kViewportRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    cache_.invalidate();
    if (onResize)
        onResize();
}

void Viewport::paintEvent(QPaintEvent*) {
    cache_.paint(*this, [this](QPainter& p) { draw(p); });
}

void Viewport::draw(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kViewportRadius, kViewportRadius);
    p.setClipPath(clip);
    CheckerPainter::paint(p, QSizeF(size()));
    if (!canvasFrame_.isEmpty()) {
        // Soft drop shadow below the framed canvas.
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= 8; ++i) {
            p.setBrush(QColor(0, 0, 0, 10));
            p.drawRoundedRect(QRectF(canvasFrame_).adjusted(-i, -i + 6, i, i + 6),
                              kCanvasRadius + i, kCanvasRadius + i);
        }
    }
    p.setClipping(false);
    p.setPen(QPen(palette::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kViewportRadius,
                      kViewportRadius);
}

} // namespace veltrane
