#include "settings_history.h"

#include "settings/settings_table.h"

namespace veltrane {

Settings withChangedSettings(Settings to, const Settings& from, const Settings& target) {
    for (const NumberSetting& row : numberSettings())
        if (row.value(from) != row.value(target))
            row.ref(to) = row.value(target);
    for (const SwitchSetting& row : switchSettings())
        if (row.value(from) != row.value(target))
            row.ref(to) = row.value(target);
    for (const ChoiceSetting& row : choiceSettings())
        if (row.get(from) != row.get(target))
            row.set(to, row.get(target));
    return to;
}

void SettingsHistory::record(const Settings& before, const Settings& after) {
    Settings moved = after;
    moved.lighting.lightPosition = before.lighting.lightPosition;
    if (moved == before)
        return;
    if (gestureOpen_ && gestureRecorded_ && !undo_.empty()) {
        undo_.back().after = after;
        return;
    }
    gestureRecorded_ = gestureOpen_;
    undo_.push_back({before, after});
    if (undo_.size() > limit_)
        undo_.erase(undo_.begin());
    redo_.clear();
}

void SettingsHistory::beginGesture() {
    gestureOpen_ = true;
    gestureRecorded_ = false;
}

void SettingsHistory::endGesture() {
    gestureOpen_ = false;
    gestureRecorded_ = false;
}

std::optional<Settings> SettingsHistory::undo(const Settings& current) {
    if (undo_.empty())
        return std::nullopt;
    const Step step = undo_.back();
    undo_.pop_back();
    redo_.push_back(step);
    // An undo inside a drag ends the drag's step: its next change is a step of its own.
    gestureRecorded_ = false;
    return withChangedSettings(current, step.after, step.before);
}

std::optional<Settings> SettingsHistory::redo(const Settings& current) {
    if (redo_.empty())
        return std::nullopt;
    const Step step = redo_.back();
    redo_.pop_back();
    undo_.push_back(step);
    gestureRecorded_ = false;
    return withChangedSettings(current, step.before, step.after);
}

} // namespace veltrane
