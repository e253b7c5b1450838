// The surface maps' side of the state: which map the Maps view shows, the height plane the maps
// read, picked on the thread pool once per image and channel, and the ORM preview the material
// view is shaded with.
#include "main_screen_state.h"
#include "maps/height_plane.h"
#include "programs/slot_fillers.h"
#include "programs/surface_slot_fillers.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

void MainScreenState::showSurfaceMap(SurfaceMap map) {
    setState([map](StudioFields& f) { f.shownMap = map; });
}

void MainScreenState::refreshHeightPlane() {
    if (f_.activeTab == Tab::Maps || shadesWithSurfaceMaps(f_)) {
        hurrySurfacePrograms(); // wanted now, not after the first view's wait
        if (f_.heightImage && !pickingPlane_ && !f_.heightPlaneCurrent())
            pickHeightPlane(f_.heightImage, f_.normalChannel());
    }
    refreshOrmPreview();
}

void MainScreenState::refreshOrmPreview() {
    constexpr std::size_t kOrm = std::size_t(SurfaceMap::Orm);
    if (!shadesWithSurfaceMaps(f_) || !f_.heightPlane || !f_.heightPlaneCurrent() ||
        !f_.surfacePrograms[kOrm])
        return;
    const OrmSource wanted{f_.heightPlane->id(), f_.maps.ao, f_.maps.roughness,
                           f_.generator.seamless};
    if (ormRequested_ == wanted)
        return;
    ormRequested_ = wanted;
    rebuildOrmPreview(wanted);
}

QCoro::Task<> MainScreenState::rebuildOrmPreview(OrmSource source) {
    const int generation = ++ormPreviewGeneration_;
    const ImageRef plane = f_.heightPlane;
    const WaitGuard guard(this);
    ShaderInstance instance(f_.surfacePrograms[std::size_t(SurfaceMap::Orm)]);
    // The settings the source names, not those of the moment of the render: a later change asks
    // for a render of its own.
    const Configure configure = [plane, source](ShaderInstance& s, QSizeF size) {
        SurfaceMapSettings maps;
        maps.ao = source.ao;
        maps.roughness = source.roughness;
        setOrmSlots(s, maps, source.seamless, plane, size);
    };
    QCoro::Task<Result<ImageRef>> rendering =
        renderShader(instance, fitSize(plane->size()), configure);
    Result<ImageRef> result = co_await rendering;
    if (!guard.present() || generation != ormPreviewGeneration_)
        co_return;
    if (!result) {
        showMessage(QStringLiteral("Could not build the surface maps of the material preview: %1")
                        .arg(result.error()));
        co_return;
    }
    ImageRef image = std::move(*result);
    setState([&](StudioFields& f) {
        disposeImageLater(std::move(f.ormPreview));
        f.ormPreview = std::move(image);
    });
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
