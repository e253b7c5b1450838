#include "sidebar/generator_panel.h"

namespace veltrane {

GeneratorPanel::GeneratorPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Height & detail"), {}, parent)
    , rows_(state) {
    const auto addRow = [this](QWidget* row) { add(row); };
    rows_.addChoices(SettingGroup::Generator, ChoiceLook::DropDown, this);
    rows_.addSliders(SettingGroup::Generator, this, addRow);
    rows_.addChoices(SettingGroup::Generator, ChoiceLook::Chips, this);
    rows_.addSwitches(SettingGroup::Generator, this, addRow);
}

} // namespace veltrane
