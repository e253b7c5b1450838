#pragma once
// Undo and redo of setting changes. A step keeps the settings before and after it, and going back
// or forth sets only the settings that step changed: a change made outside the history (loading
// a photo turns photo prep on, the light's rotation moves it) is kept, never undone with a step.
// A gesture (one slider drag) opens a step that every change inside it joins.
#include "settings/settings.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace veltrane {

class SettingsHistory {
public:
    explicit SettingsHistory(std::size_t limit = 200)
        : limit_(limit) {}

    // Called after a change from before to after. Nothing is recorded when no setting changed;
    // inside a gesture every change after the first joins the gesture's step.
    void record(const Settings& before, const Settings& after);
    void beginGesture();
    void endGesture();

    // current with the last step taken back (or the last undone step taken again); nothing when
    // there is no such step.
    std::optional<Settings> undo(const Settings& current);
    std::optional<Settings> redo(const Settings& current);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoDepth() const { return undo_.size(); }

private:
    struct Step {
        Settings before, after;
    };
    std::size_t limit_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    bool gestureOpen_ = false;
    bool gestureRecorded_ = false;
};

// to with every setting that differs between from and target set to target's value; the light's
// position is not a step's setting.
Settings withChangedSettings(Settings to, const Settings& from, const Settings& target);

} // namespace veltrane
