// The window layout and the sidebar frame; the header and the stage are built in their folders.
#include "main_screen.h"
#include "palette.h"
#include "sidebar_blocks.h"
#include "status_pill.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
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
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SidebarColumn"));
    sidebarColumn_ = new QVBoxLayout(column);
    sidebarColumn_->setContentsMargins(16, 16, 16, 16);
    sidebarColumn_->setSpacing(12);
    sidebarColumn_->addStretch(1);
    scroll->setWidget(column);
    frameLayout->addWidget(scroll);
    sidebar_ = frame;
    buildSidebarContent();
    return frame;
}

} // namespace veltrane
