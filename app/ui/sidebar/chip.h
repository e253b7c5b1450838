#pragma once
// A pill-shaped choice with a ripple: presets and kernel sizes.
#include <QAbstractButton>
#include <QVariantAnimation>

namespace veltrane {

class Chip : public QAbstractButton {
    Q_OBJECT
public:
    Chip(const QString& label, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    bool selected_ = false;
    QPointF rippleCentre_;
    double ripple_ = 0; // 0..1 while the ink spreads
    QVariantAnimation rippleAnim_;
};

} // namespace veltrane
