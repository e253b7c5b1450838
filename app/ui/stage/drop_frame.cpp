#include "stage/drop_frame.h"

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

QFont DropFrame::captionFont() const {
    QFont f = font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    return f;
}

QString DropFrame::displayedCaption() const {
    return QFontMetrics(captionFont())
        .elidedText(caption_, Qt::ElideMiddle, int(box().width()) - 64);
}

void DropFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = accepts_ ? palette::accent : palette::error;
    QColor fill = tone;
    fill.setAlpha(46);
    const QRectF box = this->box();
    p.setBrush(fill);
    QPen pen(tone, 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.drawRoundedRect(box, 14, 14);

    p.setFont(captionFont());
    const QString text = displayedCaption();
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
