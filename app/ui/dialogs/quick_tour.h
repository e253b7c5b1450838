#pragma once
// The quick tour: the studio in five steps, its keys, and "Reset settings".
#include <QDialog>

namespace veltrane {

class MainScreenState;

class QuickTour : public QDialog {
    Q_OBJECT
public:
    QuickTour(MainScreenState& state, QWidget* parent);
};

} // namespace veltrane
