#pragma once
// The stage's "Tile 3×3" switch: a small pill beside the tabs that repeats the map so its seams
// can be judged.
#include <QToolButton>

namespace veltrane {

class TileToggle : public QToolButton {
    Q_OBJECT
public:
    explicit TileToggle(QWidget* parent = nullptr);
};

} // namespace veltrane
