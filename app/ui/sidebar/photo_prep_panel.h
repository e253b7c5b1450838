#pragma once
// Photo → normal: the photo prep switch, and under it, while it is on, its presets, sliders and
// switches from the settings table.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

namespace veltrane {

class PhotoPrepPanel : public SectionPanel {
public:
    PhotoPrepPanel(MainScreenState& state, QWidget* parent);
    void refresh(const StudioFields& f) override { rows_.refresh(f); }
    QWidget* prepSwitch() const { return prepSwitch_; }
    // Whether `f` shows or hides the controls under the switch.
    bool controlsChange(const StudioFields& f) const;
    void showControls(const StudioFields& f);

private:
    SettingRows rows_;
    QWidget* prepSwitch_ = nullptr;
    QWidget* controls_ = nullptr;
};

} // namespace veltrane
