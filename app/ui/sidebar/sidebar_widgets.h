#pragma once
// The sidebar's widgets that a refresh updates, held by the window.
#include "main_screen.h"

#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace veltrane {

class Chip;
class ElidedLabel;
class ExampleGrid;
class FoldingSubhead;
class Panel;
class SliderRow;
class SwitchRow;

struct MainScreen::SidebarWidgets {
    Panel* panels[8] = {};
    ElidedLabel* sourceInfo = nullptr;
    ExampleGrid* grids[2] = {};
    FoldingSubhead* gridHeads[2] = {};
    QWidget* photoControls = nullptr;
    SwitchRow* photoPrep = nullptr;
    QComboBox* heightSource = nullptr;
    std::vector<std::pair<Chip*, Kernel>> kernelChips;
    SwitchRow* autoRotate = nullptr;
    SwitchRow* surfaceShading = nullptr; // the material view's alone: hidden on the sphere's tab
    ElidedLabel* exportSummary = nullptr;
    QPushButton* exportNormal = nullptr;
    QPushButton* exportHeight = nullptr;
    QPushButton* exportAll = nullptr;
    std::vector<Chip*> presetChips;
    std::vector<std::pair<Chip*, MapId>> mapChips;
    QPushButton* exportSurfaceMap = nullptr;
    // One per table-driven control: sets it from the state under a signal blocker.
    std::vector<std::function<void(const StudioFields&)>> refreshers;
};

} // namespace veltrane
