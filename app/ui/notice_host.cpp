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
    // As wide as the text on one line, up to about sixty characters; longer texts wrap there.
    // (A wrapping label left to size itself picks a narrow column of three or four lines.)
    constexpr int kPadding = 2 * 18 + 2; // the style's padding and border
    const QFontMetrics fm(current_->font());
    const int line = fm.horizontalAdvance(QString(kLineChars, QLatin1Char('x')));
    const int text = fm.horizontalAdvance(current_->text());
    const int width =
        std::max(0, std::min(std::min(text, line) + kPadding + 1, window_->width() - 48));
    current_->setFixedWidth(width);
    current_->setFixedHeight(current_->heightForWidth(width));
    QRect r(QPoint((window_->width() - width) / 2, 0), current_->size());
    r.moveBottom(window_->height() - 24 - 1);
    if (clearOf_ && clearOf_->isVisible()) {
        const QRect keep(clearOf_->mapTo(window_, QPoint()), clearOf_->size());
        if (r.intersects(keep.adjusted(-8, -8, 8, 8)))
            r.moveBottom(keep.top() - 12 - 1);
    }
    current_->move(r.topLeft());
}

bool NoticeHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
