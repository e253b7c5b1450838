#include "sidebar/sidebar.h"

#include "palette.h"
#include "sidebar/export_panel.h"
#include "sidebar/generator_panel.h"
#include "sidebar/height_view_panel.h"
#include "sidebar/lighting_panel.h"
#include "sidebar/maps_panel.h"
#include "sidebar/photo_prep_panel.h"
#include "sidebar/quick_presets_panel.h"
#include "sidebar/sidebar_place.h"
#include "sidebar/source_panel.h"
#include "sidebar/wheel_guard.h"
#include "studio_fields.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltrane {

Sidebar::Sidebar(MainScreenState& state, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(340);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#Sidebar { background: %1; border-right: 1px solid "
                                 "%2; } QWidget#SidebarColumn { background: %1; }")
                      .arg(palette::surface.name(), palette::border.name()));
    auto* frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 1, 0); // leaves the right border visible
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SidebarScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The list is not a stop of its own: Tab goes to its controls, which it scrolls into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    QWidget* column = buildList();
    scroll_->setWidget(column);
    frameLayout->addWidget(scroll_);
    addPanels(state, column);
    (new WheelGuard(scroll_))->guardTree(column);
    place_ = new SidebarPlace(scroll_, [this] { return contentHeight(); });
}

Sidebar::~Sidebar() {
    place_->detach();
}

QWidget* Sidebar::buildList() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("SidebarColumn"));
    // Always the column's width: content that asks for more is cut, never pushed off the edge.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(column);
    // 16 on every side, and the list's 10-pixel end gap below the last panel.
    column_->setContentsMargins(16, 16, 16, 16 + 10);
    column_->setSpacing(12);
    column_->addStretch(1);
    return column;
}

void Sidebar::addPanels(MainScreenState& state, QWidget* host) {
    // Made in their order down the list, which is also the order Tab takes through them.
    panels_ = {source_ = new SourcePanel(state, host),
               new QuickPresetsPanel(state, host),
               photo_ = new PhotoPrepPanel(state, host),
               new GeneratorPanel(state, host),
               new LightingPanel(state, host),
               new HeightViewPanel(state, host),
               new MapsPanel(state, host),
               new ExportPanel(state, host)};
    for (SectionPanel* panel : panels_)
        column_->insertWidget(column_->count() - 1, panel);
}

// Which panels, photo prep rows and example grids show, with the list kept still around them.
void Sidebar::showPanels(const StudioFields& f) {
    std::vector<QWidget*> staying;
    int oldSet = 0, newSet = 0; // which of the tab's own panels show, as bits
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const bool was = panels_[i]->isVisibleTo(this);
        const bool shown = panels_[i]->shownOn(f.activeTab);
        oldSet |= int(was) << i;
        newSet |= int(shown) << i;
        if (was && shown)
            staying.push_back(panels_[i]);
    }
    const bool photoChanges = photo_->controlsChange(f);
    QWidget* folding = source_->foldingHead(f);
    const auto apply = [&] {
        for (SectionPanel* panel : panels_)
            panel->setVisible(panel->shownOn(f.activeTab));
        photo_->showControls(f);
        source_->showGrids(f);
    };
    if (oldSet != newSet && isVisible()) {
        // Back on a tab: its panels where they were left. A first visit: the first panel that
        // stays keeps its place on screen.
        places_[oldSet] = scroll_->verticalScrollBar()->value();
        const auto known = places_.find(newSet);
        if (known != places_.end())
            place_->hold(nullptr, apply, known->second);
        else
            place_->hold(place_->anchorAmong(staying), apply);
    } else if (photoChanges || folding) {
        // The switch or the grid's head stays under the pointer.
        place_->hold(photoChanges ? photo_->prepSwitch() : folding, apply);
    } else {
        apply();
    }
}

void Sidebar::refresh(const StudioFields& f) {
    showPanels(f);
    for (SectionPanel* panel : panels_)
        panel->refresh(f);
}

std::vector<Panel*> Sidebar::visiblePanels() const {
    std::vector<Panel*> out;
    for (Panel* p : panels_)
        if (p->isVisibleTo(this))
            out.push_back(p);
    return out;
}

int Sidebar::contentHeight() const {
    // The bottom of the last panel shown, then the list's bottom margin.
    int bottom = 0;
    for (Panel* p : visiblePanels())
        bottom = std::max(bottom, p->geometry().bottom() + 1);
    return bottom + column_->contentsMargins().bottom();
}

} // namespace veltrane
