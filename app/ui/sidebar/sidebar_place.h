#pragma once
// Keeping the sidebar still while its content changes: when panels come and go (a tab change,
// photo prep switched, a grid folded) the control the user works with stays where it was on
// screen instead of jumping with the list.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QWidget;

namespace veltrane {

class SidebarPlace : public QObject {
    Q_OBJECT
public:
    // `contentHeight` gives the bottom of the last panel shown plus the list's bottom margin.
    SidebarPlace(QScrollArea* scroll, std::function<int()> contentHeight);

    // The first of `staying` that starts inside the visible part of the list; else the last one
    // that starts above it.
    QWidget* anchorAmong(const std::vector<QWidget*>& staying) const;
    // Applies `change` and keeps `anchor` where it stands in the list's view, or, with `restore`,
    // scrolls the list to that place.
    void hold(QWidget* anchor, const std::function<void()>& change,
              std::optional<int> restore = std::nullopt);

    // Stops watching the list, before the scroll area goes: its children's last resize and move
    // events would otherwise reach a scroll area already half destroyed.
    void detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep();
    void release();
    void releaseSlack(int value);

    QScrollArea* scroll_;
    std::function<int()> contentHeight_;
    // The place the list keeps while a change settles: an anchor widget at an offset from the
    // list's top edge, or a scroll value to go back to.
    QPointer<QWidget> anchor_;
    int offset_ = 0;
    std::optional<int> restore_;
    std::vector<QPointer<QWidget>> watched_;
    QTimer timer_;
    bool holding_ = false;
};

} // namespace veltrane
