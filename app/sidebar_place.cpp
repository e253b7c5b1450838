// Keeping the sidebar still while its content changes: when panels come and go (a tab change,
// photo prep switched, a grid collapsed) the control the user works with stays where it was on
// screen instead of jumping with the list.
#include "main_screen.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

namespace veltrane {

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
    QWidget* column = sidebarScroll_->widget();
    QScrollBar* bar = sidebarScroll_->verticalScrollBar();
    if ((!anchor && !restore) || !sidebar_->isVisible()) {
        change();
        return;
    }
    const int offset = anchor ? anchor->mapTo(column, QPoint()).y() - bar->value() : 0;
    change();
    if (!restore && !anchor->isVisibleTo(column))
        return;
    // Lay the list out now, so the anchor's new place is known before anything is painted.
    column->setMinimumHeight(0);
    // Each nested layout asks its parent's again through a posted request: a few rounds settle
    // panels inside panels.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    sidebarColumn_->activate();
    const int width = sidebarScroll_->viewport()->width();
    const int viewHeight = sidebarScroll_->viewport()->height();
    sidebarNaturalHeight_ = sidebarColumn_->hasHeightForWidth()
                                ? sidebarColumn_->totalHeightForWidth(width)
                                : sidebarColumn_->totalSizeHint().height();
    column->resize(width, std::max(sidebarNaturalHeight_, viewHeight));
    const int target =
        std::max(0, restore ? *restore : anchor->mapTo(column, QPoint()).y() - offset);
    // Room below the content when the list got shorter than the place needs; it goes as soon as
    // the user scrolls it out of sight.
    if (target + viewHeight > column->height()) {
        column->setMinimumHeight(target + viewHeight);
        column->resize(width, target + viewHeight);
    }
    bar->setRange(0, std::max(0, column->height() - viewHeight));
    bar->setValue(target);
}

void MainScreen::releaseSidebarSlack(int value) {
    QWidget* column = sidebarScroll_->widget();
    if (column->minimumHeight() == 0)
        return;
    if (value + sidebarScroll_->viewport()->height() <= sidebarNaturalHeight_)
        column->setMinimumHeight(0);
}

} // namespace veltrane
