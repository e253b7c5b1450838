#pragma once
// The light of the lit views: its five-second repeating rotation and the drag that aims it. Part
// of the studio state, which owns it and forwards to it.
#include <QPointF>
#include <QSizeF>
#include <QVariantAnimation>
#include <memory>

namespace veltrane {

class MainScreenState;

class LightControl {
public:
    explicit LightControl(MainScreenState& state)
        : state_(state) {}

    // The rotation's controller runs from the screen's start to its end.
    void start();
    void stop();
    QVariantAnimation* controller() const { return controller_.get(); }
    // The controller's tick: on the lit tabs with auto-rotation on, the light circles at radius
    // 0.9 once a period.
    void onTick(double value);
    // A drag update at pos over a lit view of the given size aims the light and turns
    // auto-rotation off.
    void drag(QPointF pos, QSizeF size);

private:
    MainScreenState& state_;
    std::unique_ptr<QVariantAnimation> controller_;
};

} // namespace veltrane
