#include "stage/tab_button.h"

#include "focus_ring.h"
#include "palette.h"

#include <QPainter>

namespace veltrane {

TabButton::TabButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // may give up its padding
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    fade_.setDuration(140);
    fade_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        selectedness_ = v.toDouble();
        update();
    });
}

void TabButton::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    fade_.stop();
    fade_.setStartValue(selectedness_);
    fade_.setEndValue(selected ? 1.0 : 0.0);
    fade_.start();
    update();
}

QSize TabButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 32, 36};
}

// Narrow windows take the padding, never the label.
QSize TabButton::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 14, 36};
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (selectedness_ > 0) {
        // Soft glow: a few widening translucent rings of the accent.
        for (int i = 3; i >= 1; --i) {
            QColor glow = palette::accentHalo;
            glow.setAlphaF(glow.alphaF() * selectedness_ / i);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(r.adjusted(-i, -i, i, i), 8 + i, 8 + i);
        }
        QColor fill = palette::accent;
        fill.setAlphaF(selectedness_);
        p.setBrush(fill);
        p.drawRoundedRect(r, 8, 8);
    }
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), 11);
    p.setPen(selected_ ? palette::white : palette::mutedText);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace veltrane
