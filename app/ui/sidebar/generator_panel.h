#pragma once
// Height & detail: the normal generator's settings. The two choices (the height source and the
// Sobel kernel) are choice rows; the sliders and switches come from the settings table.
#include "sidebar/section_panel.h"
#include "sidebar/setting_rows.h"

#include <functional>
#include <vector>

namespace veltrane {

class ChoiceRow;
struct ChoiceSpec;

class GeneratorPanel : public SectionPanel {
public:
    GeneratorPanel(MainScreenState& state, QWidget* parent);
    bool shownOn(Tab tab) const override { return tab != Tab::Height; }
    void refresh(const StudioFields& f) override;

private:
    // One place makes every choice row: the value a user picks goes to `choose`, the one the
    // state holds comes from `current`.
    void addChoice(const ChoiceSpec& spec, std::function<void(int)> choose,
                   std::function<int(const StudioFields&)> current);
    SettingRows rows_;
    struct Choice {
        ChoiceRow* row;
        std::function<int(const StudioFields&)> current;
    };
    std::vector<Choice> choices_;
};

} // namespace veltrane
