#include "sidebar/height_view_panel.h"

namespace veltrane {

HeightViewPanel::HeightViewPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Displacement / height"), {}, parent)
    , rows_(state) {
    const auto addRow = [this](QWidget* row) { add(row); };
    rows_.addGroup(SettingGroup::HeightView, this, addRow);
}

} // namespace veltrane
