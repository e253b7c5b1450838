#pragma once
// A horizontal slider in the studio's look: a 4-pixel track, accent before the thumb and control
// colour after it, a white thumb with an accent halo while hovered or dragged.
#include <QSlider>

namespace veltrane {

class StudioSlider : public QSlider {
    Q_OBJECT
public:
    explicit StudioSlider(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int valueAt(double x) const;
    double thumbX() const;
    bool hovered_ = false;
};

} // namespace veltrane
