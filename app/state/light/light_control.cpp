// The light's rotation and drag.
#include "light/light_control.h"
#include "main_screen_state.h"

#include <cmath>

namespace veltrane {
namespace {
constexpr double kLightRadius = 0.9;
constexpr double kDragSpan = 2.6; // a view's width or height maps to -1.3 .. +1.3
} // namespace

void LightControl::start() {
    auto anim = std::make_unique<QVariantAnimation>();
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(5000);
    anim->setLoopCount(-1); // from 0 to 1, again from 0, never reversing
    QObject::connect(anim.get(), &QVariantAnimation::valueChanged, &state_,
                     [this](const QVariant& v) { onTick(v.toDouble()); });
    controller_ = std::move(anim);
    controller_->start();
}

void LightControl::stop() {
    if (!controller_)
        return;
    controller_->stop();
    controller_->disconnect(&state_);
    controller_.reset();
}

void LightControl::onTick(double value) {
    const StudioFields& fields = state_.fields();
    if (!fields.lighting.autoRotate || !isLitTab(fields.activeTab))
        return;
    const double angle = value * 2 * M_PI;
    state_.setState([angle](StudioFields& f) {
        f.lighting.lightPosition =
            QPointF(kLightRadius * std::cos(angle), kLightRadius * std::sin(angle));
    });
}

void LightControl::drag(QPointF pos, QSizeF size) {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // A drag takes the light: the rotation stops, so the light stays where the drag leaves it.
    // Stopping it is a step Ctrl+Z takes back, as the switch's would be; where the light points
    // is no step of its own.
    const Settings before = state_.fields();
    state_.setState([&](StudioFields& f) {
        f.lighting.autoRotate = false;
        f.lighting.lightPosition = QPointF((pos.x() / size.width() - 0.5) * kDragSpan,
                                           -(pos.y() / size.height() - 0.5) * kDragSpan);
    });
    state_.history_.record(before, state_.fields());
}

} // namespace veltrane
