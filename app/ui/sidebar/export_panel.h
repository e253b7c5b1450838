#pragma once
// Export: the 16-bit switch, the three export buttons and a line that sums up what they write.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

class QPushButton;

namespace veltrane {

class ElidedLabel;

class ExportPanel : public SectionPanel {
public:
    ExportPanel(MainScreenState& state, QWidget* parent);
    void refresh(const StudioFields& f) override;

private:
    void addBitsSwitch();
    void addButtons();
    SettingRows rows_;
    ElidedLabel* summary_ = nullptr;
};

} // namespace veltrane
