#include "elided_label.h"

#include <QEvent>

namespace veltrane {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    setText(text, QString());
}

void ElidedLabel::setText(const QString& cut, const QString& kept) {
    if (cut + kept == full_ && kept == kept_ && !full_.isEmpty())
        return;
    full_ = cut + kept;
    kept_ = kept;
    updateGeometry();
    refit();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    refit();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + m.left() + m.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refit();
}

void ElidedLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        refit();
}

void ElidedLabel::refit() {
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QFontMetrics fm = fontMetrics();
    const int keptWidth = fm.horizontalAdvance(kept_);
    QString shown;
    if (kept_.isEmpty() || fm.horizontalAdvance(full_) <= room)
        shown = fm.elidedText(full_, mode_, room);
    else if (const QString cut = full_.first(full_.size() - kept_.size());
             keptWidth + fm.horizontalAdvance(QStringLiteral("…")) < room)
        shown = fm.elidedText(cut, mode_, room - keptWidth) + kept_;
    else // no room even for the ending: as little is lost as can be
        shown = fm.elidedText(full_, Qt::ElideLeft, room);
    if (shown != QLabel::text())
        QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

} // namespace veltrane
