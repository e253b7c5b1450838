#include "framed_canvas.h"

#include "palette.h"
#include "view_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace veltrane {

FramedCanvas::FramedCanvas(QWidget* parent)
    : QWidget(parent) {
    canvas_ = new ViewCanvas(this);
    canvas_->setObjectName(QStringLiteral("ViewCanvas"));
    canvas_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_ = new QLabel(QStringLiteral("Building normal map…"), this);
    placeholder_->setObjectName(QStringLiteral("CanvasPlaceholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = placeholder_->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 138)); // about 54 %
    placeholder_->setPalette(pal);
    placeholder_->hide();
}

void FramedCanvas::showPlaceholder(bool on) {
    placeholder_->setVisible(on);
    canvas_->setVisible(!on);
}

void FramedCanvas::resizeEvent(QResizeEvent*) {
    canvas_->setGeometry(rect());
    placeholder_->setGeometry(rect());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCanvasRadius, kCanvasRadius);
    canvas_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    cache_.invalidate();
}

void FramedCanvas::paintEvent(QPaintEvent*) {
    cache_.paint(*this, [this](QPainter& p) { draw(p); });
}

void FramedCanvas::draw(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCanvasRadius, kCanvasRadius);
}

void FramedCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressPos_ = e->position();
}

void FramedCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || !dragEnabled_)
        return;
    // A drag begins past a small slop, so a click with a trembling hand is still a tap.
    if (!dragging_ && (e->position() - pressPos_).manhattanLength() < 3)
        return;
    dragging_ = true;
    Q_EMIT dragUpdated(e->position(), QSizeF(size()));
}

void FramedCanvas::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
    dragging_ = false;
}

} // namespace veltrane
