#pragma once
// The one look of keyboard focus on the studio's own widgets: a 2-pixel ring in the focus colour
// around what the widget shows (on its rim where a widget has no room round it: the switch's
// track, the view's canvas), so focus reads apart from selection, which the accent shows.
#include "palette.h"

#include <QPainter>

namespace veltrane {

inline constexpr double kFocusRingWidth = 2;

// Strokes the ring just inside `outer` (the ring's outer edge), rounded by `radius` there.
inline void paintFocusRing(QPainter& p, const QRectF& outer, double radius) {
    const double half = kFocusRingWidth / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::focusRing, kFocusRingWidth));
    p.drawRoundedRect(outer.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                      std::max(0.0, radius - half));
    p.restore();
}

} // namespace veltrane
