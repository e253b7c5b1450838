#pragma once
// The cached picture of a widget that sits beneath the live canvas.
#include <QImage>
#include <QWidget>
#include <functional>

namespace veltrane {

// A widget's own picture, kept until its size or content changes. The canvas above the viewport
// repaints every frame while the light turns and, not being opaque, makes Qt repaint what lies
// beneath it; with this the widgets beneath copy that part of their picture instead of drawing
// it again.
class PaintCache {
public:
    void invalidate() { image_ = QImage(); }
    // Paints the widget from the cache, drawing the cache first with draw when it is out of date.
    void paint(QWidget& widget, const std::function<void(QPainter&)>& draw);

private:
    QImage image_;
};

} // namespace veltrane
