#pragma once
// A section of the sidebar: a panel that owns its controls, wires them to the state once, and
// refreshes them from it (under signal blockers: a refresh never writes state).
#include "settings/settings.h"
#include "sidebar/panel.h"

namespace veltrane {

class MainScreenState;
struct StudioFields;

class SectionPanel : public Panel {
public:
    SectionPanel(MainScreenState& state, const QString& title, const QString& trailing,
                 QWidget* parent)
        : Panel(title, trailing, parent)
        , state_(state) {}
    // Whether the section belongs to the tab's set of panels.
    virtual bool shownOn(Tab) const { return true; }
    virtual void refresh(const StudioFields& f) = 0;

protected:
    MainScreenState& state_;
};

} // namespace veltrane
