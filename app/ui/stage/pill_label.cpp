#include "stage/pill_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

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
    fit();
}

void PillLabel::setRoom(int width) {
    width = std::max(0, width);
    if (width == room_)
        return; // nothing to repaint: the badge lies over the live view
    room_ = width;
    fit();
}

void PillLabel::fit() {
    resize(sizeHint().boundedTo(QSize(room_, 24)));
    update();
}

QString PillLabel::displayedText() const {
    return fontMetrics().elidedText(text_, Qt::ElideMiddle, std::max(0, width() - 24));
}

QSize PillLabel::sizeHint() const {
    // The fractional width, rounded up: the whole-pixel advance can fall short of what the
    // elision measures, which then cuts a text that fits.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 24, 24};
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(textColour_);
    p.drawText(rect(), Qt::AlignCenter, displayedText());
}

} // namespace veltrane
