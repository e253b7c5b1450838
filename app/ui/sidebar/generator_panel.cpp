#include "sidebar/generator_panel.h"

namespace veltrane {

GeneratorPanel::GeneratorPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Height & detail"), {}, parent)
    , rows_(state) {
    rows_.addGroup(SettingGroup::Generator, this, [this](QWidget* row) { add(row); });
}

} // namespace veltrane
