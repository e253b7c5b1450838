#pragma once
// The stage with nothing loaded: a texture glyph, two lines and the brick example's button.
#include <QWidget>

namespace veltrane {

class MainScreenState;

// No Q_OBJECT: the page styles as a plain QWidget does.
class EmptyStage : public QWidget {
public:
    EmptyStage(MainScreenState& state, qreal dpr);
};

} // namespace veltrane
