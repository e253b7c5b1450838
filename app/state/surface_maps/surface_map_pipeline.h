#pragma once
// The surface maps' pipeline: their programs, loaded after the first view; which map the Maps view
// shows; the height plane the maps read, picked on the thread pool once per image and channel;
// and the ORM preview the material view is shaded with. Part of the studio state, which owns it
// and forwards to it.
#include "maps/map_table.h"
#include "platform/images/image.h"
#include "settings/settings.h"

#include <QCoroTask>
#include <QTimer>
#include <cstdint>
#include <optional>

namespace veltrane {

class MainScreenState;

class SurfaceMapPipeline {
public:
    explicit SurfaceMapPipeline(MainScreenState& state)
        : state_(state) {}

    // The programs (surface_programs.cpp). Once the views' programs are in: a first view that
    // shows the surface maps asks for theirs at once; otherwise they wait until the first image
    // has been shown a moment.
    void startLoadingPrograms();
    // Waits for the programs, asking for them at once if they are still to come.
    QCoro::Task<> programsLoaded();

    // The map of the Maps view.
    void show(MapId map);
    // Starts picking the height plane when the Maps view shows, or the material view with its
    // surface maps, and the plane is not current; then the ORM preview when it is stale.
    void refreshHeightPlane();

private:
    // Loaded once the first image has been shown a moment, or at once when hurried (a view or an
    // export wants them).
    void waitForPrograms();
    void hurryPrograms();
    QCoro::Task<> loadPrograms();

    // What an ORM preview is made from: the plane and the settings that reach its red and green.
    struct OrmSource {
        std::uint64_t plane = 0;
        AoSettings ao;
        RoughnessSettings roughness;
        bool seamless = false;
        bool operator==(const OrmSource&) const = default;
    };
    // Starts rendering the ORM preview when the material view shades with the surface maps and
    // none has been asked for from the current plane and settings. Each source is rendered once:
    // a failed render is not retried until the plane or a setting changes.
    void refreshOrmPreview();
    QCoro::Task<> rebuildOrmPreview(OrmSource source);
    QCoro::Task<> pickHeightPlane(ImageRef image, Channel channel);

    MainScreenState& state_;
    bool programsPending_ = false;
    QTimer* programsTimer_ = nullptr; // the state's child: it goes with the screen
    bool pickingPlane_ = false;
    std::optional<OrmSource> ormRequested_;
    // Counts the ORM renders begun: only the newest one's image is shown.
    int ormPreviewGeneration_ = 0;
};

} // namespace veltrane
