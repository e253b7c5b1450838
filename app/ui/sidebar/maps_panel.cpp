// The Maps panel: which surface map the Maps view shows, the settings of all four from the
// settings table, and the export of the shown map.
#include "main_screen.h"
#include "maps/map_table.h"
#include "palette.h"
#include "settings/presets.h"
#include "settings/settings_table.h"
#include "sidebar/chip.h"
#include "sidebar/flow_layout.h"
#include "sidebar/panel.h"
#include "sidebar/sidebar_blocks.h"
#include "sidebar/sidebar_widgets.h"

#include <QPushButton>
#include <algorithm>
#include <vector>

namespace veltrane {

Panel* MainScreen::buildMapsPanel(QWidget* host) {
    SidebarWidgets& w = *sw_;
    auto* maps = new Panel(QStringLiteral("Surface maps"), QStringLiteral("from the height"), host);
    FlowLayout* chips = nullptr;
    auto* chipRow = new QWidget(maps);
    chips = new FlowLayout(chipRow, 6);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    chipRow->setSizePolicy(policy);
    for (const MapRow& c : mapTable()) {
        if (!c.chip)
            continue;
        auto* chip = new Chip(QString::fromUtf8(c.chip), chipRow);
        chip->setToolTip(QString::fromUtf8(c.tip));
        const MapId map = c.id;
        connect(chip, &QAbstractButton::clicked, this, [this, map] {
            if (!rebuilding_)
                state_->showSurfaceMap(map);
        });
        chips->addWidget(chip);
        w.mapChips.push_back({chip, map});
    }
    maps->add(chipRow);
    // Looks for the occlusion, curvature and roughness maps at once; one undo step each.
    auto* lookRow = new QWidget(maps);
    auto* looks = new FlowLayout(lookRow, 6);
    lookRow->setSizePolicy(policy);
    for (const MapsPreset& p : kMapsPresets) {
        Chip* look = presetChip(QString::fromUtf8(p.name), lookRow, [this, &p] {
            if (!rebuilding_)
                state_->applyMapsPreset(QString::fromUtf8(p.name));
        });
        look->setToolTip(QString::fromUtf8(p.tip));
        looks->addWidget(look);
    }
    maps->add(textLabel(QStringLiteral("Looks"), palette::mutedText, 12, QFont::DemiBold, maps));
    maps->add(lookRow);
    const auto add = [maps](QWidget* row) { maps->add(row); };
    std::vector<SettingGroup> shown; // a group two maps are tuned with is shown once
    for (const MapRow& c : mapTable()) {
        if (!c.chip || std::find(shown.begin(), shown.end(), c.group) != shown.end())
            continue;
        shown.push_back(c.group);
        maps->add(
            textLabel(QString::fromUtf8(c.chip), palette::mutedText, 12, QFont::DemiBold, maps));
        addSettingSliders(c.group, maps, add);
        addSettingSwitches(c.group, maps, add);
    }
    w.exportSurfaceMap = new QPushButton(QStringLiteral("Map PNG"), maps);
    w.exportSurfaceMap->setObjectName(QStringLiteral("ExportSurfaceMap"));
    w.exportSurfaceMap->setCursor(Qt::PointingHandCursor);
    connect(w.exportSurfaceMap, &QPushButton::clicked, this,
            [this] { state_->exportSurfaceMap(state_->fields().shownMap); });
    maps->add(w.exportSurfaceMap);
    return maps;
}

void MainScreen::refreshMapsPanel(const StudioFields& f) {
    SidebarWidgets& w = *sw_;
    for (const auto& [chip, map] : w.mapChips)
        chip->setSelected(f.shownMap == map);
    w.exportSurfaceMap->setToolTip(
        QStringLiteral("Save the %1 map at full size as %2")
            .arg(mapTitle(f.shownMap), proposedMapFile(f.imageName, f.shownMap)));
}

} // namespace veltrane
