#pragma once
// The table's sliders, choices and switches of a section: each made from its row, wired to the
// state's setSetting once, and refreshed from the state.
#include "settings/settings_table.h"

#include <functional>
#include <vector>

class QWidget;

namespace veltrane {

class MainScreenState;
class SliderRow;
class SwitchRow;
struct StudioFields;

class SettingRows {
public:
    explicit SettingRows(MainScreenState& state)
        : state_(state) {}
    SliderRow* slider(const NumberSetting& def, QWidget* parent);
    SwitchRow* toggle(const SwitchSetting& def, QWidget* parent);
    // Every slider, or every switch but photo prep's own, of a group, in the table's order.
    void addSliders(SettingGroup group, QWidget* parent, const std::function<void(QWidget*)>& add);
    void addSwitches(SettingGroup group, QWidget* parent, const std::function<void(QWidget*)>& add);
    // Every choice of a group with the given look, in the table's order.
    void addChoices(SettingGroup group, ChoiceLook look, QWidget* parent,
                    const std::function<void(QWidget*)>& add);
    // A whole group: its drop-downs, sliders, chip rows, then switches.
    void addGroup(SettingGroup group, QWidget* parent, const std::function<void(QWidget*)>& add);
    // Sets every control from the state; their setters block the controls' signals.
    void refresh(const StudioFields& f) const;
    // A control of the section's own, refreshed with the table's.
    void addRefresher(std::function<void(const StudioFields&)> refresh) {
        refreshers_.push_back(std::move(refresh));
    }

private:
    MainScreenState& state_;
    std::vector<std::function<void(const StudioFields&)>> refreshers_;
};

} // namespace veltrane
