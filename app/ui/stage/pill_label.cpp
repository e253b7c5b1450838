#include "pill_label.h"

#include <QPainter>

namespace veltrane {

PillLabel::PillLabel(QColor text, QColor fill, QColor border, QWidget* parent)
    : QWidget(parent)
    , textColour_(text)
    , fill_(fill)
    , border_(border) {
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    resize(sizeHint());
    update();
}

QSize PillLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 24, 24};
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(textColour_);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace veltrane
