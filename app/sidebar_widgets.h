#pragma once
// The sidebar's widgets that a refresh updates, held by the window.
#include "main_screen.h"

#include <functional>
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
    Panel* panels[7] = {};
    ElidedLabel* sourceInfo = nullptr;
    ExampleGrid* grids[2] = {};
    FoldingSubhead* gridHeads[2] = {};
    QWidget* photoControls = nullptr;
    SwitchRow* photoPrep = nullptr;
    SliderRow* photoSliders[4] = {};
    SwitchRow* photoInvert = nullptr;
    QComboBox* heightSource = nullptr;
    SliderRow* strength = nullptr;
    Chip* kernelChips[3] = {};
    SwitchRow* generatorSwitches[3] = {};
    SliderRow* lightSliders[2] = {};
    SwitchRow* autoRotate = nullptr;
    SliderRow* heightSliders[2] = {};
    SwitchRow* invertHeight = nullptr;
    ElidedLabel* exportSummary = nullptr;
    QPushButton* exportNormal = nullptr;
    QPushButton* exportHeight = nullptr;
    std::vector<Chip*> presetChips;
    // One per table-driven control: sets it from the state under a signal blocker.
    std::vector<std::function<void(const StudioFields&)>> refreshers;
};

} // namespace veltrane
