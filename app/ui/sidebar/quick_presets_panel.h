#pragma once
// Quick presets: chips that apply a whole generator look and never stay selected.
#include "sidebar/section_panel.h"

namespace veltrane {

class QuickPresetsPanel : public SectionPanel {
public:
    QuickPresetsPanel(MainScreenState& state, QWidget* parent);
    void refresh(const StudioFields&) override {}
};

} // namespace veltrane
