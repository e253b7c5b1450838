#include "notice_host.h"

#include "palette.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

namespace veltrane {

NoticeHost::NoticeHost(QWidget* window)
    : QObject(window)
    , window_(window) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NoticeHost::dismiss);
    window_->installEventFilter(this);
}

void NoticeHost::show(const QString& message) {
    dismiss();
    auto* label = new QLabel(message, window_);
    label->setObjectName(QStringLiteral("Notice"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("QLabel#Notice { background: %1; color: %2; border: 1px solid "
                       "%3; border-radius: 8px; padding: 12px 18px; }")
            .arg(palette::raised.name(), palette::text.name(), palette::control.name()));
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 160));
    label->setGraphicsEffect(shadow);
    current_ = label;
    place();
    label->show();
    label->raise();
    timer_.start(kDisplayMs);
}

void NoticeHost::dismiss() {
    timer_.stop();
    if (current_) {
        current_->hide();
        current_->deleteLater();
        current_ = nullptr;
    }
}

void NoticeHost::place() {
    if (!current_)
        return;
    const int maxWidth = std::min(640, window_->width() - 48);
    current_->setMaximumWidth(maxWidth);
    current_->adjustSize();
    const QSize s = current_->size();
    current_->move((window_->width() - s.width()) / 2, window_->height() - s.height() - 24);
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
