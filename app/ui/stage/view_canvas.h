#pragma once
// Paints a view painter. It repaints only when a new painter's repaint test says so or its size
// changes; otherwise it draws its cached picture without touching the GPU.
#include "view_painter.h"

#include <QImage>
#include <QWidget>

namespace veltrane {

class ViewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    void setRenderer(RenderFn render) { render_ = std::move(render); }
    // Takes the new painter; schedules a repaint only if it draws differently.
    void setPainter(PainterRef painter);
    const PainterRef& painter() const { return painter_; }
    // The part of the canvas its picture shows (all of it unless set); the rest stays clear, so
    // what lies beneath shows there. Cheaper than a widget mask: Qt then paints the canvas and
    // everything beneath it through a many-rectangle clip on every frame.
    void setShape(const QRegion& shape);
    // How many times the painter was asked to paint: tests read it to see skipped repaints.
    int paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RenderFn render_;
    PainterRef painter_;
    QImage cache_;
    QRegion shape_;
    bool dirty_ = true;
    int paintCount_ = 0;
};

} // namespace veltrane
