#include "notice_host.h"

#include "palette.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace veltrane {

namespace {
constexpr int kChrome = 2 * (NoticeLabel::kPaddingX + NoticeLabel::kBorder);
constexpr double kRadius = 8;
} // namespace

NoticeLabel::NoticeLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setObjectName(QStringLiteral("Notice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

double NoticeLabel::layOut(QTextLayout& layout, double textWidth) const {
    QString shown = text();
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineSpacing = QFontMetricsF(font()).lineSpacing();
    double widest = 0;
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, textWidth));
        line.setPosition(QPointF(0, i * lineSpacing));
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

int NoticeLabel::widthFor(int textRoom) const {
    QTextLayout layout;
    // Lines laid out again at their widest keep the same breaks, so the box hugs the text.
    return int(std::ceil(layOut(layout, textRoom))) + 1 + kChrome;
}

int NoticeLabel::heightForWidth(int width) const {
    QTextLayout layout;
    layOut(layout, width - kChrome);
    const int lines = std::max(1, layout.lineCount());
    return lines * QFontMetrics(font()).lineSpacing() + 2 * (kPaddingY + kBorder);
}

void NoticeLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::control, kBorder));
    p.setBrush(palette::raised);
    const double half = kBorder / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
    QTextLayout layout;
    layOut(layout, width() - kChrome);
    p.setPen(palette::text);
    layout.draw(&p, QPointF(kBorder + kPaddingX, kBorder + kPaddingY));
}

NoticeHost::NoticeHost(QWidget* window)
    : QObject(window)
    , window_(window) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NoticeHost::dismiss);
    window_->installEventFilter(this);
}

void NoticeHost::show(const QString& message) {
    dismiss();
    auto* label = new NoticeLabel(message, window_);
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
    // As wide as the text on one line, up to about sixty characters; longer texts wrap there and
    // the box grows to hold every line.
    const QFontMetrics fm(current_->font());
    const int line = fm.horizontalAdvance(QString(kLineChars, QLatin1Char('x')));
    const int room = std::max(1, std::min(line, window_->width() - 48 - kChrome - 1));
    const int width = current_->widthFor(room);
    current_->setFixedSize(width, current_->heightForWidth(width));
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
