#pragma once
// The viewport: the stage's framed box around the canvas.
#include "stage/paint_cache.h"

#include <QWidget>
#include <functional>

namespace veltrane {

// The viewport's frame: a rounded, clipped box with a thin border over the checkerboard. It lays
// out its children through a callback so the canvas follows every resize.
class Viewport : public QWidget {
    Q_OBJECT
public:
    explicit Viewport(QWidget* parent = nullptr);
    std::function<void()> onResize;
    // Where the framed canvas stands, to draw its shadow beneath it.
    void setCanvasFrame(const QRect& frame);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void draw(QPainter& p) const;
    QRect canvasFrame_;
    PaintCache cache_;
};

} // namespace veltrane
