// Tab selection and the light's rotation and drag.
#include "main_screen_state.h"

#include <cmath>

namespace veltrane {
namespace {
constexpr double kLightRadius = 0.9;
constexpr double kDragSpan = 2.6; // a view's width or height maps to -1.3 .. +1.3
} // namespace

void MainScreenState::selectTab(Tab tab) {
    setState([tab](StudioFields& f) { f.activeTab = tab; });
    if (isLitTab(tab) && (f_.normalsStale || !f_.normalPreview))
        scheduleNormalPreview(/*immediate=*/true);
}

void MainScreenState::onLightTick(double value) {
    if (!f_.lighting.autoRotate || !isLitTab(f_.activeTab))
        return;
    const double angle = value * 2 * M_PI;
    setState([angle](StudioFields& f) {
        f.lighting.lightPosition =
            QPointF(kLightRadius * std::cos(angle), kLightRadius * std::sin(angle));
    });
}

void MainScreenState::dragLight(QPointF pos, QSizeF size) {
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // A drag takes the light: the rotation stops, so the light stays where the drag leaves it.
    // Stopping it is a step Ctrl+Z takes back, as the switch's would be; where the light points
    // is no step of its own.
    const Settings before = f_;
    setState([&](StudioFields& f) {
        f.lighting.autoRotate = false;
        f.lighting.lightPosition = QPointF((pos.x() / size.width() - 0.5) * kDragSpan,
                                           -(pos.y() / size.height() - 0.5) * kDragSpan);
    });
    history_.record(before, f_);
}

} // namespace veltrane
