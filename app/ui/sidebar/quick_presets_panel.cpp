#include "sidebar/quick_presets_panel.h"

#include "main_screen_state.h"
#include "settings/presets.h"
#include "sidebar/chip.h"
#include "sidebar/flow_layout.h"
#include "sidebar/sidebar_blocks.h"

namespace veltrane {

QuickPresetsPanel::QuickPresetsPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Quick presets"), {}, parent) {
    FlowLayout* chips = nullptr;
    QWidget* chipRow = flowRow(this, &chips, 6);
    for (const QuickPreset& p : kQuickPresets) {
        auto* chip = new Chip(QString::fromUtf8(p.chipLabel), chipRow);
        connect(chip, &QAbstractButton::clicked, this,
                [this, &p] { state_.applyPreset(QString::fromUtf8(p.name)); });
        chips->addWidget(chip);
    }
    add(chipRow);
}

} // namespace veltrane
