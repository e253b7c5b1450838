#pragma once
// Height & detail: the normal generator's settings, all from the settings table: its drop-downs
// (the height source) first, then its sliders, its chip rows (the Sobel kernel) and its switches.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

namespace veltrane {

class GeneratorPanel : public SectionPanel {
public:
    GeneratorPanel(MainScreenState& state, QWidget* parent);
    bool shownOn(Tab tab) const override { return tab != Tab::Height; }
    void refresh(const StudioFields& f) override { rows_.refresh(f); }

private:
    SettingRows rows_;
};

} // namespace veltrane
