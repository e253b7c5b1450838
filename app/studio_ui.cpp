// The window layout, the header with its status pill, and the sidebar frame.
#include "main_screen.h"
#include "palette.h"
#include "sidebar_blocks.h"
#include "status_pill.h"
#include "wheel_guard.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace veltrane {
// Lays out the window as a header above a row of sidebar and stage, with the stage taking the
// spare width. buildHeader and buildSidebar create their widgets and keep in members those that
// are needed later: the status pill for refreshHeader, and the frame, column and scroll area for
// the sidebar code. buildSidebar sets these members before it has the content built, because that
// step inserts panels into the column. Scroll bar signals and an event filter then let the class
// react when the list moves or changes size.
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

QWidget* MainScreen::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Header"));
    // Has the style sheet's background and border drawn for a plain widget, which has no painting
    // of its own.
    header->setAttribute(Qt::WA_StyledBackground);
    // The rule names the widget by its id, so the border does not spread to the labels and buttons
    // inside.
    header->setStyleSheet(
        QStringLiteral("QWidget#Header { background: %1; border-bottom: 1px solid "
                       "%2; }")
            .arg(palette::background.name(), palette::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);

    auto* logo = new QSvgWidget(QStringLiteral(":/assets/favicon.svg"), header);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setFixedSize(36, 36);
    logo->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    // The glow is a shadow in the accent colour with an alpha of 110 out of 255, moved down by 3.
    // The logo takes ownership of the effect.
    auto* glow = new QGraphicsDropShadowEffect(logo);
    glow->setColor(
        QColor(palette::accent.red(), palette::accent.green(), palette::accent.blue(), 110));
    glow->setBlurRadius(18);
    glow->setOffset(0, 3);
    logo->setGraphicsEffect(glow);
    row->addWidget(logo);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(QStringLiteral("Veltrane"), palette::text, 17, QFont::Bold, header);
    title->setObjectName(QStringLiteral("Title"));
    texts->addWidget(title);
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->setSpacing(8);
    auto* subtitle = textLabel(QStringLiteral("PBR generator & 3D light preview"),
                               palette::mutedText, 12, QFont::Normal, header);
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    subtitleRow->addWidget(subtitle);
    auto* badge =
        textLabel(QStringLiteral("Qt"), palette::accentLight, 10, QFont::DemiBold, header);
    badge->setObjectName(QStringLiteral("ToolkitBadge"));
    // The colours are written as rgba text because QColor::name() gives a plain hex value without
    // the alpha part.
    badge->setStyleSheet(
        QStringLiteral("QLabel#ToolkitBadge { background: %1; border: 1px solid %2; "
                       "border-radius: 4px; padding: 0px 6px; }")
            .arg(QStringLiteral("rgba(99,102,241,0.14)"), QStringLiteral("rgba(99,102,241,0.5)")));
    subtitleRow->addWidget(badge);
    subtitleRow->addStretch(1);
    texts->addLayout(subtitleRow);
    row->addLayout(texts);
    // Takes the spare width, which pushes the status pill and the button to the right edge.
    row->addStretch(1);

    pill_ = new StatusPill(header);
    row->addWidget(pill_);

    auto* tutorial = new QPushButton(QStringLiteral("Tutorial"), header);
    tutorial->setObjectName(QStringLiteral("TutorialButton"));
    tutorial->setProperty("variant", QStringLiteral("outlined"));
    tutorial->setCursor(Qt::PointingHandCursor);
    tutorial->setToolTip(QStringLiteral("A quick tour of the studio"));
    connect(tutorial, &QPushButton::clicked, this, &MainScreen::showHelp);
    row->addWidget(tutorial);
    return header;
}

// Needs pill_ from buildHeader. The look is worked out afresh from the fields, so nothing of the
// previous state lingers.
void MainScreen::refreshHeader(const StudioFields& f) {
    pill_->setLook(statusPillLook(f));
}

// Nests a column in a scroll area in a frame of fixed width. The order inside matters: column and
// members first, then the content, then the guard and the signal connections.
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
    // Leaves the viewport unpainted so that the frame's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent, since setWidget below hands it to the scroll area, which then owns
    // it.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SidebarColumn"));
    // Always the column's width: content that asks for more is cut, never pushed off the edge.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sidebarColumn_ = new QVBoxLayout(column);
    // 16 on every side, and the list's 10-pixel end gap below the last panel.
    sidebarColumn_->setContentsMargins(16, 16, 16, 16 + 10);
    sidebarColumn_->setSpacing(12);
    // Absorbs the spare height when the panels are shorter than the view, so they stay at the top.
    // buildSidebarContent counts on it being the last item and inserts in front of it.
    sidebarColumn_->addStretch(1);
    scroll->setWidget(column);
    frameLayout->addWidget(scroll);
    sidebar_ = frame;
    sidebarScroll_ = scroll;
    // Comes before guardTree, so the guard is given a column that already holds the sliders and
    // the combo box; controls added later would not be in the tree it receives.
    buildSidebarContent();
    (new WheelGuard(scroll))->guardTree(column);
    // Fires for changes of the scroll position made by code as well as by the user, so
    // releaseSidebarSlack has to tell the two apart or cope with both.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MainScreen::releaseSidebarSlack);
    // The scroll area clamps the list when it gets shorter; a held place is restored after it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { keepSidebarHold(); });
    // From here on the column's events pass through this object's eventFilter before the column
    // sees them.
    column->installEventFilter(this);
    return frame;
}

} // namespace veltrane
