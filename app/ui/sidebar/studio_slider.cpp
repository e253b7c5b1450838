#include "sidebar/studio_slider.h"

#include "focus_ring.h"
#include "palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace veltrane {
namespace {
constexpr double kThumb = 16; // thumb diameter
constexpr double kHalo = 32;  // halo diameter
constexpr double kInset = kHalo / 2;
} // namespace

StudioSlider::StudioSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

QSize StudioSlider::sizeHint() const {
    return {200, static_cast<int>(kHalo)};
}
QSize StudioSlider::minimumSizeHint() const {
    return {60, static_cast<int>(kHalo)};
}

double StudioSlider::thumbX() const {
    const double span = width() - 2 * kInset;
    const double range = maximum() - minimum();
    const double t = range > 0 ? (value() - minimum()) / range : 0.0;
    return kInset + t * span;
}

int StudioSlider::valueAt(double x) const {
    const double span = std::max(1.0, width() - 2 * kInset);
    const double t = std::clamp((x - kInset) / span, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(t * (maximum() - minimum())));
}

void StudioSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    const double x = thumbX();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::control);
    p.drawRoundedRect(QRectF(x, cy - 2, width() - kInset - x, 4), 2, 2);
    p.setBrush(palette::accent);
    p.drawRoundedRect(QRectF(kInset, cy - 2, x - kInset, 4), 2, 2);
    if (isEnabled() && (hovered_ || isSliderDown() || hasFocus())) {
        p.setBrush(palette::accentHalo);
        p.drawEllipse(QPointF(x, cy), kHalo / 2, kHalo / 2);
    }
    p.setBrush(isEnabled() ? palette::white : palette::mutedText);
    p.drawEllipse(QPointF(x, cy), kThumb / 2, kThumb / 2);
    if (hasFocus()) {
        // A ring two pixels clear of the thumb: the halo alone is what a hover shows too.
        const double outer = kThumb / 2 + 2 + kFocusRingWidth;
        paintFocusRing(p, QRectF(x - outer, cy - outer, 2 * outer, 2 * outer), outer);
    }
}

void StudioSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Clicking anywhere on the track jumps there and starts a drag, as touch sliders do.
    setSliderDown(true);
    setValue(valueAt(e->position().x()));
    triggerAction(SliderMove);
    e->accept();
}

void StudioSlider::mouseMoveEvent(QMouseEvent* e) {
    if (isSliderDown()) {
        setValue(valueAt(e->position().x()));
        e->accept();
        return;
    }
    QSlider::mouseMoveEvent(e);
}

void StudioSlider::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isSliderDown()) {
        setSliderDown(false);
        update();
        e->accept();
        return;
    }
    QSlider::mouseReleaseEvent(e);
}

void StudioSlider::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QSlider::enterEvent(e);
}

void StudioSlider::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QSlider::leaveEvent(e);
}

} // namespace veltrane
