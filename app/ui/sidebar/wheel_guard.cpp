#include "sidebar/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace veltrane {

WheelGuard::WheelGuard(QAbstractScrollArea* list)
    : QObject(list)
    , list_(list) {
    // Turns that reach the list by themselves still count as scrolling it.
    list_->viewport()->installEventFilter(this);
    list_->verticalScrollBar()->installEventFilter(this);
}

void WheelGuard::guardTree(QWidget* content) {
    content->installEventFilter(this);
    for (QWidget* w : content->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        // A drop-down that took focus from the wheel itself would then take the wheel too.
        if (qobject_cast<QComboBox*>(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }
}

bool WheelGuard::takesWheel(QWidget* widget, const QWheelEvent& e) const {
    if (!qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QComboBox*>(widget))
        return false;
    if (!widget->hasFocus())
        return false;
    const bool scrolling = scrolled_ && e.timestamp() - lastScroll_ < kScrollPauseMs;
    return !scrolling;
}

void WheelGuard::scrollList(const QWheelEvent& e) {
    scrolled_ = true;
    lastScroll_ = e.timestamp();
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (watched == list_->viewport() || watched == list_->verticalScrollBar()) {
        scrollList(*wheel);
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || takesWheel(widget, *wheel))
        return false;
    // Handed straight to the list: a control under the pointer never sees it, and a widget that
    // would ignore it cannot leave it to no one.
    scrollList(*wheel);
    QWheelEvent copy(list_->viewport()->mapFromGlobal(wheel->globalPosition()),
                     wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                     wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                     wheel->source());
    copy.setTimestamp(wheel->timestamp());
    QCoreApplication::sendEvent(list_->verticalScrollBar(), &copy);
    wheel->accept();
    return true;
}

} // namespace veltrane
