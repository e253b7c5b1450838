#include "sidebar/toggle_switch.h"

#include "focus_ring.h"
#include "palette.h"

#include <QPainter>

namespace veltrane {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {40, 24};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF track(1, (height() - 20) / 2.0, 38, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? palette::accent : palette::control);
    p.drawRoundedRect(track, 10, 10);
    const double d = on ? 16 : 12;
    const double cx = on ? track.right() - 10 : track.left() + 10;
    p.setBrush(on ? palette::white : palette::mutedText);
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    if (hasFocus())
        paintFocusRing(p, track.adjusted(-1, -1, 1, 1), 11); // hugs the track's rim
}

} // namespace veltrane
