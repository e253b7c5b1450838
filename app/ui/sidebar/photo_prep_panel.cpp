#include "sidebar/photo_prep_panel.h"

#include "main_screen_state.h"
#include "settings/presets.h"
#include "sidebar/chip.h"
#include "sidebar/flow_layout.h"
#include "sidebar/sidebar_blocks.h"
#include "sidebar/switch_row.h"

#include <QVBoxLayout>

namespace veltrane {

PhotoPrepPanel::PhotoPrepPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Photo → normal"), QStringLiteral("standard images"),
                   parent)
    , rows_(state) {
    prepSwitch_ = rows_.toggle(photoPrepSwitch(), this);
    add(prepSwitch_);
    controls_ = new QWidget(this);
    auto* column = new QVBoxLayout(controls_);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(8);
    FlowLayout* chips = nullptr;
    QWidget* chipRow = flowRow(controls_, &chips, 6);
    for (const PhotoPreset& p : kPhotoPresets) {
        auto* chip = new Chip(QString::fromUtf8(p.name), chipRow);
        connect(chip, &QAbstractButton::clicked, this,
                [this, &p] { state_.applyPhotoPreset(QString::fromUtf8(p.name)); });
        chips->addWidget(chip);
    }
    column->addWidget(chipRow);
    const auto addRow = [column](QWidget* row) { column->addWidget(row); };
    rows_.addGroup(SettingGroup::PhotoPrep, controls_, addRow);
    add(controls_);
}

bool PhotoPrepPanel::controlsChange(const StudioFields& f) const {
    return controls_->isVisibleTo(this) != f.photoPrep.enabled;
}

void PhotoPrepPanel::showControls(const StudioFields& f) {
    controls_->setVisible(f.photoPrep.enabled);
}

} // namespace veltrane
