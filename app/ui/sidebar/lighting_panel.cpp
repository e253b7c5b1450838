#include "sidebar/lighting_panel.h"

#include "sidebar/switch_row.h"
#include "studio_fields.h"

namespace veltrane {

LightingPanel::LightingPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Lighting preview"), {}, parent)
    , rows_(state) {
    const auto addRow = [this](QWidget* row) { add(row); };
    rows_.addChoices(SettingGroup::Lighting, ChoiceLook::DropDown, this, addRow);
    rows_.addSliders(SettingGroup::Lighting, this, addRow);
    rows_.addChoices(SettingGroup::Lighting, ChoiceLook::Chips, this, addRow);
    const SwitchSetting* autoRotate = findSwitchSetting(QStringLiteral("auto-rotate-light"));
    const SwitchSetting* surfaceShading = findSwitchSetting(QStringLiteral("use-surface-maps"));
    for (const SwitchSetting& def : switchSettings()) {
        if (def.group != SettingGroup::Lighting)
            continue;
        SwitchRow* row = rows_.toggle(def, this);
        if (&def == autoRotate)
            autoRotate_ = row;
        if (&def == surfaceShading)
            surfaceShading_ = row;
        add(row);
    }
}

void LightingPanel::refresh(const StudioFields& f) {
    rows_.refresh(f);
    autoRotate_->setSubtitle(f.activeTab == Tab::Sphere
                                 ? QStringLiteral("Or drag the sphere to aim it")
                                 : QStringLiteral("Or drag the preview to aim it"));
    surfaceShading_->setVisible(f.activeTab != Tab::Sphere);
}

} // namespace veltrane
