#pragma once
// Lighting preview: the light of the two lit views, from the settings table.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

namespace veltrane {

class LightingPanel : public SectionPanel {
public:
    LightingPanel(MainScreenState& state, QWidget* parent);
    bool shownOn(Tab tab) const override { return isLitTab(tab); }
    void refresh(const StudioFields& f) override;

private:
    SettingRows rows_;
    SwitchRow* autoRotate_ = nullptr;     // its subtitle names the view of the tab
    SwitchRow* surfaceShading_ = nullptr; // the material view's alone: hidden on the sphere's tab
};

} // namespace veltrane
