#include "sidebar/generator_panel.h"

#include "main_screen_state.h"
#include "sidebar/choice_row.h"

namespace veltrane {
namespace {

ChoiceSpec heightSourceChoice() {
    ChoiceSpec spec{QStringLiteral("Height source"),
                    ChoiceSpec::Look::DropDown,
                    {},
                    QStringLiteral("Which channel of the image carries height"),
                    QStringLiteral("HeightSource")};
    for (const ChannelChoice& c : channelChoices())
        spec.options.push_back({QString::fromUtf8(c.label), int(c.channel)});
    return spec;
}

ChoiceSpec kernelChoice() {
    ChoiceSpec spec{QStringLiteral("Detail filter scale"),
                    ChoiceSpec::Look::Chips,
                    {},
                    QStringLiteral("Sobel kernel size: larger kernels give softer normals"),
                    {}};
    for (const KernelChoice& k : kernelChoices())
        spec.options.push_back({QString::fromUtf8(k.label), int(k.kernel)});
    return spec;
}

} // namespace

GeneratorPanel::GeneratorPanel(MainScreenState& state, QWidget* parent)
    : SectionPanel(state, QStringLiteral("Height & detail"), {}, parent)
    , rows_(state) {
    const auto addRow = [this](QWidget* row) { add(row); };
    addChoice(
        heightSourceChoice(), [this](int v) { state_.setHeightSource(Channel(v)); },
        [](const StudioFields& f) { return int(f.generator.heightSource); });
    rows_.addSliders(SettingGroup::Generator, this, addRow);
    addChoice(
        kernelChoice(), [this](int v) { state_.setKernel(Kernel(v)); },
        [](const StudioFields& f) { return int(f.generator.kernel); });
    rows_.addSwitches(SettingGroup::Generator, this, addRow);
}

void GeneratorPanel::addChoice(const ChoiceSpec& spec, std::function<void(int)> choose,
                               std::function<int(const StudioFields&)> current) {
    auto* row = new ChoiceRow(spec, this);
    connect(row, &ChoiceRow::chosen, this, std::move(choose));
    choices_.push_back({row, std::move(current)});
}

void GeneratorPanel::refresh(const StudioFields& f) {
    rows_.refresh(f);
    for (const Choice& c : choices_)
        c.row->setValue(c.current(f));
}

} // namespace veltrane
