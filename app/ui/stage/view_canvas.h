#pragma once
// Paints a view painter. It repaints only when a new painter's repaint test says so or its size
// changes; otherwise it draws its cached picture without touching the GPU.
//
// Inside a window the canvas is opaque: its picture holds what lies beneath it (its ancestors'
// own painting, drawn once while they keep their places) with the view over it, so a frame of a
// turning light paints the canvas alone, not the frame and viewport beneath it again.
#include "painters/view_painter.h"

#include <QImage>
#include <QWidget>
#include <vector>

namespace veltrane {

class ViewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    void setRenderer(RenderFn render) { render_ = std::move(render); }
    // Takes the new painter; schedules a repaint only if it draws differently.
    void setPainter(PainterRef painter);
    const PainterRef& painter() const { return painter_; }
    // The part of the canvas its view shows (all of it unless set); what lies beneath shows in
    // the rest. Cheaper than a widget mask, which makes Qt paint through a clip of many
    // rectangles on every frame.
    void setShape(const QRegion& shape);
    // What lies beneath paints otherwise without the canvas moving: its kept copy is redrawn.
    void backdropChanged();
    // How many times the painter was asked to paint: tests read it to see skipped repaints.
    int paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    RenderFn render_;
    PainterRef painter_;
    QImage cache_;
    QRegion shape_;
    // What lies beneath, and where the canvas and its ancestors stood when it was drawn.
    QImage backdrop_;
    std::vector<QRect> backdropPlaces_;
    bool refreshBackdrop();
    bool dirty_ = true;
    int paintCount_ = 0;
};

} // namespace veltrane
