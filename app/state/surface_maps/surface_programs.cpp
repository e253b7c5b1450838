// The surface maps' programs: loaded once the first view is up, or at once when a view or an
// export wants them.
#include "main_screen_state.h"
#include "maps/map_table.h"
#include "messages.h"
#include "surface_maps/surface_map_pipeline.h"
#include "wait_guard.h"

#include <QCoroTimer>
#include <QTimer>
#include <chrono>

namespace veltrane {
namespace {

// The programs of the maps read from the height plane, loaded once the first view is up: with an
// empty shader cache llvmpipe spends about 100 ms on each, which would hold back that view.
std::vector<const MapRow*> surfaceMapRows() {
    std::vector<const MapRow*> rows;
    for (const MapRow& row : mapTable())
        if (row.readsPlane && row.programKey)
            rows.push_back(&row);
    return rows;
}
// How long the surface programs wait for the first image to show, unless asked for sooner.
constexpr int kSurfaceProgramsWaitMs = 5000;
constexpr int kSurfaceProgramsPollMs = 20;
// Time enough for the first view to render and paint once the image is in.
constexpr int kSurfaceProgramsAfterImageMs = 200;

} // namespace

void SurfaceMapPipeline::startLoadingPrograms() {
    programsPending_ = true;
    const StudioFields& f = state_.fields();
    if (f.activeTab == Tab::Maps || shadesWithSurfaceMaps(f))
        loadPrograms();
    else
        waitForPrograms();
}

void SurfaceMapPipeline::waitForPrograms() {
    // A timer of the state's, not a sleeping coroutine: it goes with the screen.
    auto* timer = new QTimer(&state_);
    timer->setInterval(kSurfaceProgramsPollMs);
    programsTimer_ = timer;
    int waited = 0, shownFor = 0;
    QObject::connect(timer, &QTimer::timeout, &state_, [this, timer, waited, shownFor]() mutable {
        waited += kSurfaceProgramsPollMs;
        const StudioFields& f = state_.fields();
        shownFor = !f.busy && f.sourceImage ? shownFor + kSurfaceProgramsPollMs : 0;
        if (waited < kSurfaceProgramsWaitMs && shownFor < kSurfaceProgramsAfterImageMs)
            return;
        timer->stop();
        loadPrograms();
    });
    timer->start();
}

void SurfaceMapPipeline::hurryPrograms() {
    if (!programsTimer_ || !programsTimer_->isActive())
        return;
    programsTimer_->stop();
    loadPrograms();
}

QCoro::Task<> SurfaceMapPipeline::loadPrograms() {
    const WaitGuard guard(&state_);
    const std::vector<const MapRow*> rows = surfaceMapRows();
    std::vector<const char*> keys;
    for (const MapRow* row : rows)
        keys.push_back(row->programKey);
    std::vector<ProgramRef> programs(keys.size());
    QCoro::Task<QString> loading = state_.loader_.loadPrograms(keys, programs);
    const QString error = co_await loading;
    if (!guard.alive())
        co_return;
    programsPending_ = false;
    if (!error.isEmpty()) {
        qWarning().noquote() << messages::assetLoadError(error);
        co_return;
    }
    if (!state_.present())
        co_return;
    state_.setState([&](StudioFields& f) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t map = planeIndex(rows[i]->id);
            f.surfacePrograms[map] = programs[i];
            f.surfaceShaders[map] = std::make_shared<ShaderInstance>(programs[i]);
        }
    });
    refreshHeightPlane(); // the Maps view or the shaded material may be waiting for them
}

QCoro::Task<> SurfaceMapPipeline::programsLoaded() {
    const WaitGuard guard(&state_);
    hurryPrograms();
    while (programsPending_) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(kSurfaceProgramsPollMs));
        co_await pause;
        if (!guard.alive())
            co_return;
    }
}

} // namespace veltrane
