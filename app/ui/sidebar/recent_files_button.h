#pragma once
// "Recent files ▾" beside the Load button: a menu of the last images opened, filled as it opens.
#include <QPushButton>

class QMenu;

namespace veltrane {

class MainScreenState;

class RecentFilesButton : public QPushButton {
    Q_OBJECT
public:
    RecentFilesButton(MainScreenState& state, QWidget* parent);

private:
    void fill(QMenu* menu);
    MainScreenState& state_;
};

} // namespace veltrane
