#pragma once
// The view's canvas in its rounded frame, with the light drag of the lit views.
#include "paint_cache.h"

#include <QLabel>
#include <QWidget>

namespace veltrane {

class ViewCanvas;

// The corner radius of the canvas box; the viewport draws its shadow to match.
inline constexpr int kCanvasRadius = 12;

// The canvas of the active view inside its frame; reports drags on the lit views.
class FramedCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FramedCanvas(QWidget* parent = nullptr);
    ViewCanvas* canvas() const { return canvas_; }
    QLabel* placeholder() const { return placeholder_; }
    void showPlaceholder(bool on);
    void setDragEnabled(bool on) { dragEnabled_ = on; }
Q_SIGNALS:
    // pos in the box's own coordinates, size the box's laid-out size.
    void dragUpdated(QPointF pos, QSizeF size);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void draw(QPainter& p) const;
    PaintCache cache_;
    ViewCanvas* canvas_;
    QLabel* placeholder_;
    bool dragEnabled_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
};

} // namespace veltrane
