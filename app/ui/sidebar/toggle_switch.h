#pragma once
// An on/off switch: white thumb on the accent track when on, muted thumb on the control track when
// off. Only the on state decides the colours; hover, focus and press change nothing.
#include <QAbstractButton>

namespace veltrane {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace veltrane
