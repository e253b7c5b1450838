// The window layout and the sidebar frame; the header and the stage are built in their folders.
#include "main_screen.h"
#include "palette.h"
#include "sidebar/wheel_guard.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltrane {
void MainScreen::buildStudio() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(buildStageArea(), 1);
    column->addLayout(row, 1);
}

QWidget* MainScreen::buildSidebar() {
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Sidebar"));
    frame->setFixedWidth(340);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QWidget#Sidebar { background: %1; border-right: 1px solid "
                                        "%2; } QWidget#SidebarColumn { background: %1; }")
                             .arg(palette::surface.name(), palette::border.name()));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 1, 0); // leaves the right border visible
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("SidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list is not a stop of its own: Tab goes to its controls, which it scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SidebarColumn"));
    // Always the column's width: content that asks for more is cut, never pushed off the edge.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sidebarColumn_ = new QVBoxLayout(column);
    // 16 on every side, and the list's 10-pixel end gap below the last panel.
    sidebarColumn_->setContentsMargins(16, 16, 16, 16 + 10);
    sidebarColumn_->setSpacing(12);
    sidebarColumn_->addStretch(1);
    scroll->setWidget(column);
    frameLayout->addWidget(scroll);
    sidebar_ = frame;
    sidebarScroll_ = scroll;
    buildSidebarContent();
    (new WheelGuard(scroll))->guardTree(column);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MainScreen::releaseSidebarSlack);
    // The scroll area clamps the list when it gets shorter; a held place is restored after it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { keepSidebarHold(); });
    column->installEventFilter(this);
    return frame;
}

} // namespace veltrane
