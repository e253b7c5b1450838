#include "sidebar/chip.h"

#include "focus_ring.h"
#include "palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace veltrane {

Chip::Chip(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    setFont(f);
    rippleAnim_.setDuration(350);
    rippleAnim_.setStartValue(0.0);
    rippleAnim_.setEndValue(1.0);
    connect(&rippleAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        ripple_ = v.toDouble();
        update();
    });
    connect(&rippleAnim_, &QVariantAnimation::finished, this, [this] {
        ripple_ = 0;
        update();
    });
}

void Chip::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize Chip::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 26, 30};
}

void Chip::mousePressEvent(QMouseEvent* e) {
    rippleCentre_ = e->position();
    rippleAnim_.stop();
    rippleAnim_.start();
    QAbstractButton::mousePressEvent(e);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setPen(QPen(selected_ ? palette::accentBorder : palette::control, 1));
    p.setBrush(selected_ ? palette::accentFill : palette::surface);
    p.drawRoundedRect(r, radius, radius);
    if (ripple_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(r, radius, radius);
        p.setClipPath(clip);
        QColor ink = palette::accentLight;
        ink.setAlphaF(0.22 * (1 - ripple_));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const double reach = std::hypot(width(), height()) * ripple_;
        p.drawEllipse(rippleCentre_, reach, reach);
        p.setClipping(false);
    }
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), height() / 2.0);
    p.setPen(selected_ ? palette::accentLight : palette::mutedText);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace veltrane
