// Keeping the sidebar still while its content changes: when panels come and go (a tab change,
// photo prep switched, a grid folded) the control the user works with stays where it was on
// screen instead of jumping with the list.
#include "main_screen.h"
#include "sidebar/panel.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltrane {
namespace {
// Layouts settle over a few turns of the event loop; the hold lasts a little longer.
constexpr int kHoldMs = 250;
} // namespace

QWidget* MainScreen::sidebarAnchor(const std::vector<QWidget*>& staying) const {
    // The first widget that stays and starts inside the visible part of the list; else the last
    // one that starts above it.
    QWidget* column = sidebarScroll_->widget();
    const int top = sidebarScroll_->verticalScrollBar()->value();
    QWidget* above = nullptr;
    for (QWidget* w : staying) {
        if (!w->isVisibleTo(column))
            continue;
        if (w->mapTo(column, QPoint()).y() >= top)
            return w;
        above = w;
    }
    return above;
}

void MainScreen::holdSidebarPlace(QWidget* anchor, const std::function<void()>& change,
                                  std::optional<int> restore) {
    if ((!anchor && !restore) || !sidebar_->isVisible()) {
        change();
        return;
    }
    QWidget* column = sidebarScroll_->widget();
    releaseSidebarHold();
    hold_.anchor = anchor;
    hold_.restore = restore;
    hold_.offset =
        anchor ? anchor->mapTo(column, QPoint()).y() - sidebarScroll_->verticalScrollBar()->value()
               : 0;
    // Every move of the anchor or of a widget holding it is a new layout to follow.
    for (QWidget* w = anchor; w && w != column; w = w->parentWidget()) {
        w->installEventFilter(this);
        hold_.watched.push_back(w);
    }
    change();
    keepSidebarHold();
    holdTimer_.start(kHoldMs);
}

void MainScreen::keepSidebarHold() {
    if (holdingPlace_ || (!hold_.anchor && !hold_.restore))
        return;
    holdingPlace_ = true;
    QWidget* column = sidebarScroll_->widget();
    QScrollBar* bar = sidebarScroll_->verticalScrollBar();
    const int target =
        std::max(0, hold_.restore ? *hold_.restore
                                  : hold_.anchor->mapTo(column, QPoint()).y() - hold_.offset);
    // Room below the content when the list got shorter than the place needs; it goes once the
    // user scrolls it out of sight.
    const int needed = target + sidebarScroll_->viewport()->height();
    if (needed > sidebarContentHeight())
        column->setMinimumHeight(needed);
    else
        column->setMinimumHeight(0);
    if (column->height() < needed)
        column->resize(column->width(), needed);
    if (bar->maximum() < target)
        bar->setMaximum(target);
    bar->setValue(target);
    holdingPlace_ = false;
}

void MainScreen::releaseSidebarHold() {
    for (QWidget* w : hold_.watched)
        if (w)
            w->removeEventFilter(this);
    hold_ = {};
    holdTimer_.stop();
}

int MainScreen::sidebarContentHeight() const {
    // The bottom of the last panel shown, then the list's bottom margin.
    int bottom = 0;
    for (Panel* p : visiblePanels())
        bottom = std::max(bottom, p->geometry().bottom() + 1);
    return bottom + sidebarColumn_->contentsMargins().bottom();
}

void MainScreen::releaseSidebarSlack(int value) {
    if (holdingPlace_)
        return;
    // The user scrolls: the list is theirs again.
    if (hold_.anchor || hold_.restore)
        releaseSidebarHold();
    QWidget* column = sidebarScroll_->widget();
    if (column->minimumHeight() == 0)
        return;
    if (value + sidebarScroll_->viewport()->height() <= sidebarContentHeight())
        column->setMinimumHeight(0);
}

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    // The list itself moves when it scrolls; only its size says that its layout changed.
    const bool list = watched == sidebarScroll_->widget();
    if (event->type() == QEvent::Resize || (event->type() == QEvent::Move && !list))
        keepSidebarHold();
    return QWidget::eventFilter(watched, event);
}

} // namespace veltrane
