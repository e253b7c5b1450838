#pragma once
// The view's canvas in its rounded frame, with the light drag of the lit views.
#include "stage/paint_cache.h"
#include "view/map_view.h"

#include <QLabel>
#include <QWidget>

namespace veltrane {

class ViewCanvas;

// The corner radius of the canvas box; the viewport draws its shadow to match.
inline constexpr int kCanvasRadius = 12;

// The canvas of the active view inside its frame; reports drags on the lit views, and keeps the
// zoom and pan of the views that look at the map: the wheel zooms about the pointer, a drag pans
// (the middle button, or Space held, where a left drag aims the light), a double-click fits.
// With the keys: + (or =) and - zoom about the middle, the arrows pan while the view has focus.
class FramedCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FramedCanvas(QWidget* parent = nullptr);
    ViewCanvas* canvas() const { return canvas_; }
    QLabel* placeholder() const { return placeholder_; }
    void showPlaceholder(bool on);
    void setDragEnabled(bool on) { dragEnabled_ = on; }

    // The map on show (which image, and its texels across) and whether this view zooms at all
    // (the sphere does not). Another image starts at fit.
    void setMapContent(const void* image, QSize texels, bool zoomable);
    const MapView& view() const { return view_; }
    // The view as the painters take it: the plain fit where the view does not zoom.
    MapView paintedView() const { return zoomable_ ? view_ : MapView{}; }
    void fitView();
    void showOneToOne();
    void setTiled(bool on);
    // The zoom and pan keys; true when the key was one of them (the window passes on the zoom
    // keys that reach it from elsewhere).
    bool viewKey(QKeyEvent* e, bool withArrows);
    double fitTexelPixels() const;

Q_SIGNALS:
    // pos in the box's own coordinates, size the box's laid-out size.
    void dragUpdated(QPointF pos, QSizeF size);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void draw(QPainter& p) const;
    void setView(const MapView& view);
    double zoomLimit() const;
    PaintCache cache_;
    ViewCanvas* canvas_;
    QLabel* placeholder_;
    QWidget* focusRing_; // over the canvas while the view has the keys
    bool dragEnabled_ = false;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    MapView view_;
    QSize texels_;
    const void* image_ = nullptr;
    bool zoomable_ = false;
    bool panning_ = false;
    bool spaceHeld_ = false;
    QPointF panFrom_;
};

} // namespace veltrane
