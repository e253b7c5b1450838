#include "drop_frame.h"

#include "palette.h"

#include <QPainter>
#include <QPainterPath>

namespace veltrane {

DropFrame::DropFrame(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DropFrame"));
    // The drag's events go to the window beneath; this only shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DropFrame::showFor(const QString& caption, bool accepts) {
    caption_ = caption;
    accepts_ = accepts;
    raise();
    show();
    update();
}

void DropFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = accepts_ ? palette::accent : palette::error;
    QColor fill = tone;
    fill.setAlpha(46);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setBrush(fill);
    QPen pen(tone, 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.drawRoundedRect(box, 14, 14);

    QFont font = p.font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QString text =
        p.fontMetrics().elidedText(caption_, Qt::ElideMiddle, int(box.width()) - 64);
    const QRectF label = p.fontMetrics().boundingRect(text).adjusted(-18, -10, 18, 10);
    QRectF pill(QPointF(), label.size());
    pill.moveCenter(box.center());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 11, 14, 220));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(palette::text);
    p.drawText(pill, Qt::AlignCenter, text);
}

} // namespace veltrane
