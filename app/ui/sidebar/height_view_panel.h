#pragma once
// Displacement / height: how the height view shows the height, from the settings table.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

namespace veltrane {

class HeightViewPanel : public SectionPanel {
public:
    HeightViewPanel(MainScreenState& state, QWidget* parent);
    bool shownOn(Tab tab) const override { return tab == Tab::Height; }
    void refresh(const StudioFields& f) override { rows_.refresh(f); }

private:
    SettingRows rows_;
};

} // namespace veltrane
