#pragma once
// Surface maps: which map the Maps view shows, the looks, the settings of all four maps from the
// settings table, and the export of the shown map.
#include "maps/map_table.h"
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

#include <utility>
#include <vector>

class QPushButton;

namespace veltrane {

class Chip;

class MapsPanel : public SectionPanel {
public:
    MapsPanel(MainScreenState& state, QWidget* parent);
    bool shownOn(Tab tab) const override { return tab == Tab::Maps; }
    void refresh(const StudioFields& f) override;

private:
    void addMapChips();
    void addLooks();
    SettingRows rows_;
    std::vector<std::pair<Chip*, MapId>> mapChips_;
    QPushButton* exportMap_ = nullptr;
};

} // namespace veltrane
