// The Maps view's side of the state: which surface map it shows and the height plane it reads,
// picked on the thread pool once per image and channel.
#include "height_plane.h"
#include "main_screen_state.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

void MainScreenState::showSurfaceMap(SurfaceMap map) {
    setState([map](StudioFields& f) { f.shownMap = map; });
}

void MainScreenState::refreshHeightPlane() {
    if (f_.activeTab != Tab::Maps || !f_.heightImage || pickingPlane_ || f_.heightPlaneCurrent())
        return;
    pickHeightPlane(f_.heightImage, f_.normalChannel());
}

QCoro::Task<> MainScreenState::pickHeightPlane(ImageRef image, Channel channel) {
    const WaitGuard guard(this);
    pickingPlane_ = true;
    QFuture<ImageRef> picking =
        QtConcurrent::run([image, channel] { return heightPlane(image, int(channel)); });
    ImageRef plane = co_await picking;
    if (!guard.present())
        co_return;
    pickingPlane_ = false;
    if (!plane)
        showMessage(QStringLiteral("Not enough memory for the surface maps."));
    // Stored even when the image or channel moved on meanwhile: the next rebuild sees it is not
    // current and picks again.
    setState([&](StudioFields& f) {
        disposeImageLater(std::move(f.heightPlane));
        f.heightPlane = std::move(plane);
        f.heightPlaneImage = image->id();
        f.heightPlaneChannel = channel;
    });
}

} // namespace veltrane
