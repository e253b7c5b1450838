// The surface maps' side of the state: which map the Maps view shows, the height plane the maps
// read, picked on the thread pool once per image and channel, and the ORM preview the material
// view is shaded with.
#include "surface_maps/surface_map_pipeline.h"
#include "main_screen_state.h"
#include "maps/height_plane.h"
#include "programs/slot_fillers.h"
#include "programs/surface_slot_fillers.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

void SurfaceMapPipeline::show(MapId map) {
    state_.setState([map](StudioFields& f) { f.shownMap = map; });
}

void SurfaceMapPipeline::refreshHeightPlane() {
    const StudioFields& f = state_.fields();
    if (f.activeTab == Tab::Maps || shadesWithSurfaceMaps(f)) {
        hurryPrograms(); // wanted now, not after the first view's wait
        if (f.viewImage && !pickingPlane_ && !f.heightPlaneCurrent())
            pickHeightPlane(f.viewImage, f.normalChannel());
    }
    refreshOrmPreview();
}

void SurfaceMapPipeline::refreshOrmPreview() {
    const StudioFields& f = state_.fields();
    const std::size_t kOrm = planeIndex(MapId::Orm);
    if (!shadesWithSurfaceMaps(f) || !f.heightPlane || !f.heightPlaneCurrent() ||
        !f.surfacePrograms[kOrm])
        return;
    const SurfaceMapSettings maps = f.viewSettings().maps; // the plane is the view copy's
    const OrmSource wanted{f.heightPlane->id(), maps.ao, maps.roughness, f.generator.seamless};
    if (ormRequested_ == wanted)
        return;
    ormRequested_ = wanted;
    rebuildOrmPreview(wanted);
}

QCoro::Task<> SurfaceMapPipeline::rebuildOrmPreview(OrmSource source) {
    const int generation = ++ormPreviewGeneration_;
    const ImageRef plane = state_.fields().heightPlane;
    const WaitGuard guard(&state_);
    ShaderInstance instance(state_.fields().surfacePrograms[planeIndex(MapId::Orm)]);
    // The settings the source names, not those of the moment of the render: a later change asks
    // for a render of its own.
    const PreviewPipeline::Configure configure = [plane, source](ShaderInstance& s, QSizeF size) {
        SurfaceMapSettings maps;
        maps.ao = source.ao;
        maps.roughness = source.roughness;
        setOrmSlots(s, maps, source.seamless, plane, size);
    };
    QCoro::Task<Result<ImageRef>> rendering =
        state_.renderShader(instance, fitSize(plane->size()), configure);
    Result<ImageRef> result = co_await rendering;
    if (!guard.present() || generation != ormPreviewGeneration_)
        co_return;
    if (!result) {
        state_.showMessage(
            QStringLiteral("Could not build the surface maps of the material preview: %1")
                .arg(result.error()));
        co_return;
    }
    ImageRef image = std::move(*result);
    state_.setState([&](StudioFields& f) {
        state_.disposeImageLater(std::move(f.ormPreview));
        f.ormPreview = std::move(image);
    });
}

QCoro::Task<> SurfaceMapPipeline::pickHeightPlane(ImageRef image, Channel channel) {
    const WaitGuard guard(&state_);
    pickingPlane_ = true;
    QFuture<ImageRef> picking =
        QtConcurrent::run([image, channel] { return heightPlane(image, int(channel)); });
    ImageRef plane = co_await picking;
    if (!guard.present())
        co_return;
    pickingPlane_ = false;
    if (!plane)
        state_.showMessage(QStringLiteral("Not enough memory for the surface maps."));
    // Stored even when the image or channel moved on meanwhile: the next rebuild sees it is not
    // current and picks again.
    state_.setState([&](StudioFields& f) {
        state_.disposeImageLater(std::move(f.heightPlane));
        f.heightPlane = std::move(plane);
        f.heightPlaneImage = image->id();
        f.heightPlaneChannel = channel;
    });
}

} // namespace veltrane
