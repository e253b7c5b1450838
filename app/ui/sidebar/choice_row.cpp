#include "sidebar/choice_row.h"

#include "palette.h"
#include "sidebar/chip.h"
#include "sidebar/flow_layout.h"
#include "sidebar/panel.h"
#include "sidebar/sidebar_blocks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace veltrane {
namespace {

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, palette::mutedText);
    label->setPalette(muted);
    return label;
}

QString dropDownStyle() {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; "
               "border-radius: 7px; padding: 4px 10px; min-width: 120px; }"
               "QComboBox:focus { border: 2px solid %6; padding: 3px 9px; }"
               "QComboBox::drop-down { border: none; width: 20px; }"
               "QComboBox::down-arrow { image: url(:/assets/chevron-down.svg); width: 12px; "
               "height: 12px; }"
               "QComboBox QAbstractItemView { background: %4; color: %2; "
               "selection-background-color: %5; border: 1px solid %3; }")
        .arg(palette::surface.name(), palette::text.name(), palette::control.name(),
             palette::raised.name(), palette::accent.name(), palette::focusRing.name());
}

} // namespace

ChoiceRow::ChoiceRow(const ChoiceSpec& spec, Panel* panel)
    : QObject(panel) {
    if (spec.look == ChoiceSpec::Look::DropDown)
        buildDropDown(spec, panel);
    else
        buildChips(spec, panel);
}

void ChoiceRow::buildDropDown(const ChoiceSpec& spec, Panel* panel) {
    auto* row = new QWidget(panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mutedLabel(spec.title, row), 1);
    box_ = new QComboBox(row);
    box_->setObjectName(spec.objectName);
    box_->setToolTip(spec.tip);
    for (const ChoiceOption& o : spec.options)
        box_->addItem(o.label, o.value);
    box_->setStyleSheet(dropDownStyle());
    connect(box_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const QVariant value = box_->itemData(index);
        if (value.isValid())
            Q_EMIT chosen(value.toInt());
    });
    layout->addWidget(box_);
    panel->add(row);
}

void ChoiceRow::buildChips(const ChoiceSpec& spec, Panel* panel) {
    panel->add(mutedLabel(spec.title, panel));
    FlowLayout* chips = nullptr;
    QWidget* row = flowRow(panel, &chips, 6);
    for (const ChoiceOption& o : spec.options) {
        auto* chip = new Chip(o.label, row);
        chip->setToolTip(spec.tip);
        const int value = o.value;
        connect(chip, &QAbstractButton::clicked, this, [this, value] { Q_EMIT chosen(value); });
        chips->addWidget(chip);
        chips_.push_back({chip, value});
    }
    panel->add(row);
}

void ChoiceRow::setValue(int value) {
    if (box_) {
        const QSignalBlocker block(box_);
        box_->setCurrentIndex(box_->findData(value));
    }
    for (const auto& [chip, v] : chips_)
        chip->setSelected(v == value);
}

} // namespace veltrane
