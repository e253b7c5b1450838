#include "sidebar/sidebar_place.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace veltrane {
namespace {
// Layouts settle over a few turns of the event loop; the hold lasts a little longer.
constexpr int kHoldMs = 250;
} // namespace

SidebarPlace::SidebarPlace(QScrollArea* scroll, std::function<int()> contentHeight)
    : QObject(scroll)
    , scroll_(scroll)
    , contentHeight_(std::move(contentHeight)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        release();
        releaseSlack(scroll_->verticalScrollBar()->value());
    });
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SidebarPlace::releaseSlack);
    // The scroll area clamps the list when it gets shorter; a held place is restored after it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keep(); });
    scroll->widget()->installEventFilter(this);
}

QWidget* SidebarPlace::anchorAmong(const std::vector<QWidget*>& staying) const {
    QWidget* column = scroll_->widget();
    const int top = scroll_->verticalScrollBar()->value();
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

void SidebarPlace::hold(QWidget* anchor, const std::function<void()>& change,
                        std::optional<int> restore) {
    if ((!anchor && !restore) || !scroll_->parentWidget()->isVisible()) {
        change();
        return;
    }
    QWidget* column = scroll_->widget();
    release();
    anchor_ = anchor;
    restore_ = restore;
    offset_ =
        anchor ? anchor->mapTo(column, QPoint()).y() - scroll_->verticalScrollBar()->value() : 0;
    // Every move of the anchor or of a widget holding it is a new layout to follow.
    for (QWidget* w = anchor; w && w != column; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.push_back(w);
    }
    change();
    keep();
    timer_.start(kHoldMs);
}

void SidebarPlace::keep() {
    if (holding_ || (!anchor_ && !restore_))
        return;
    holding_ = true;
    QWidget* column = scroll_->widget();
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int target =
        std::max(0, restore_ ? *restore_ : anchor_->mapTo(column, QPoint()).y() - offset_);
    // Room below the content when the list got shorter than the place needs; it goes once the
    // user scrolls it out of sight.
    const int needed = target + scroll_->viewport()->height();
    if (needed > contentHeight_())
        column->setMinimumHeight(needed);
    else
        column->setMinimumHeight(0);
    if (column->height() < needed)
        column->resize(column->width(), needed);
    if (bar->maximum() < target)
        bar->setMaximum(target);
    bar->setValue(target);
    holding_ = false;
}

void SidebarPlace::release() {
    for (QWidget* w : watched_)
        if (w)
            w->removeEventFilter(this);
    anchor_ = nullptr;
    offset_ = 0;
    restore_.reset();
    watched_.clear();
    timer_.stop();
}

void SidebarPlace::detach() {
    release();
    disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
    if (QWidget* list = scroll_->widget())
        list->removeEventFilter(this);
}

void SidebarPlace::releaseSlack(int value) {
    if (holding_)
        return;
    // The user scrolls: the list is theirs again.
    if (anchor_ || restore_)
        release();
    QWidget* column = scroll_->widget();
    if (column->minimumHeight() == 0)
        return;
    if (value + scroll_->viewport()->height() <= contentHeight_())
        column->setMinimumHeight(0);
}

bool SidebarPlace::eventFilter(QObject* watched, QEvent* event) {
    // The list itself moves when it scrolls; only its size says that its layout changed.
    const bool list = watched == scroll_->widget();
    if (event->type() == QEvent::Resize || (event->type() == QEvent::Move && !list))
        keep();
    return QObject::eventFilter(watched, event);
}

} // namespace veltrane
