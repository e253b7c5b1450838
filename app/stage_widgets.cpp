#include "stage_widgets.h"

#include "palette.h"
#include "spinner.h"
#include "view_canvas.h"
#include "view_painter.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace veltrane {
namespace {
constexpr int kViewportRadius = 16;
constexpr int kCanvasRadius = 12;
} // namespace

void PaintCache::paint(QWidget& widget, const std::function<void(QPainter&)>& draw) {
    const qreal dpr = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * dpr;
    if (image_.size() != pixels || image_.devicePixelRatio() != dpr) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        QPainter p(&image_);
        draw(p);
    }
    // Qt clips this to the region that needs painting.
    QPainter p(&widget);
    p.drawImage(QPointF(0, 0), image_);
}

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
    if (hasFocus()) {
        p.setPen(QPen(palette::accentLight, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 8, 8);
    }
    p.setPen(selected_ ? palette::white : palette::mutedText);
    p.drawText(rect(), Qt::AlignCenter, text());
}

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    static const char* labels[] = {"Normal map", "Material preview", "3D light preview",
                                   "Height / displacement"};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new TabButton(QString::fromUtf8(labels[i]), this);
        buttons_[i]->setObjectName(QStringLiteral("Tab%1").arg(i));
        buttons_[i]->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(buttons_[i]->text()).arg(i + 1));
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabClicked(i); });
        row->addWidget(buttons_[i]);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TabStrip::setActive(int index) {
    for (int i = 0; i < 4; ++i)
        buttons_[i]->setSelected(i == index);
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::border, 1));
    p.setBrush(palette::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

Viewport::Viewport(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Viewport::setCanvasFrame(const QRect& frame) {
    if (frame == canvasFrame_)
        return;
    canvasFrame_ = frame;
    cache_.invalidate();
    update();
}

void Viewport::resizeEvent(QResizeEvent*) {
    // Children are clipped to the rounded box.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kViewportRadius, kViewportRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    cache_.invalidate();
    if (onResize)
        onResize();
}

void Viewport::paintEvent(QPaintEvent*) {
    cache_.paint(*this, [this](QPainter& p) { draw(p); });
}

void Viewport::draw(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kViewportRadius, kViewportRadius);
    p.setClipPath(clip);
    CheckerPainter::paint(p, QSizeF(size()));
    if (!canvasFrame_.isEmpty()) {
        // Soft drop shadow below the framed canvas.
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= 8; ++i) {
            p.setBrush(QColor(0, 0, 0, 10));
            p.drawRoundedRect(QRectF(canvasFrame_).adjusted(-i, -i + 6, i, i + 6),
                              kCanvasRadius + i, kCanvasRadius + i);
        }
    }
    p.setClipping(false);
    p.setPen(QPen(palette::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kViewportRadius,
                      kViewportRadius);
}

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

BusyVeil::BusyVeil(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    spinner_ = new Spinner(this, 32);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("VeilText"));
    label_->setAlignment(Qt::AlignCenter);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, palette::text);
    label_->setPalette(pal);
    column->addWidget(label_);
    column->addStretch(1);
}

void BusyVeil::setText(const QString& text) {
    label_->setText(text);
}

void BusyVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(0xE60A0B0E));
}

} // namespace veltrane
