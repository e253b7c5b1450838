#pragma once
// The stage's widgets: the tab strip, the viewport with its backdrop, the framed canvas with the
// light drag, the busy veil and the render badge.
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace veltrane {

class Spinner;
class ViewCanvas;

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

class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected); // fill and glow fade over 140 ms, the text switches at once
    bool selected() const { return selected_; }
    double selectedness() const { return selectedness_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_ = false;
    double selectedness_ = 0;
    QVariantAnimation fade_;
};

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    void setActive(int index);
    TabButton* button(int index) const { return buttons_[index]; }
Q_SIGNALS:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TabButton* buttons_[4] = {};
};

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

class BusyVeil : public QWidget {
    Q_OBJECT
public:
    explicit BusyVeil(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Spinner* spinner_;
    QLabel* label_;
};

} // namespace veltrane
