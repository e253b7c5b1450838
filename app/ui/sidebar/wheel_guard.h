#pragma once
// The wheel over a scrolling list scrolls the list. A slider or drop-down in it takes the wheel
// only while it has keyboard focus and the list is not scrolling, so a turn of the wheel meant
// for the list never changes a setting that passes under the pointer.
#include <QObject>

class QAbstractScrollArea;
class QWheelEvent;
class QWidget;

namespace veltrane {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Wheel turns closer together than this belong to one scroll of the list.
    static constexpr unsigned long kScrollPauseMs = 500;

    explicit WheelGuard(QAbstractScrollArea* list);
    // Guards `content` and every widget inside it; call once the content is built.
    void guardTree(QWidget* content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesWheel(QWidget* widget, const QWheelEvent& e) const;
    void scrollList(const QWheelEvent& e);
    QAbstractScrollArea* list_;
    bool scrolled_ = false;
    unsigned long lastScroll_ = 0; // timestamp of the list's last wheel turn
};

} // namespace veltrane
