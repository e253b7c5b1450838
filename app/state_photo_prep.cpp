// The photo prep runner: debounced runs of the filter whose result becomes the height image.
#include "main_screen_state.h"

namespace veltrane {

void MainScreenState::schedulePhotoPrep(bool immediate) {
    // The filter arrives with the runner; until then a photo is shown as loaded.
    (void)immediate;
    scheduleNormalPreview(true);
}

QCoro::Task<> MainScreenState::runPhotoPrep() {
    co_return;
}

} // namespace veltrane
