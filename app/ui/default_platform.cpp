#include "default_platform.h"

#include "platform/asset_bundle.h"
#include "platform/files/file_history.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/gl/program_cache.h"
#include "qt_file_dialogs.h"

namespace veltrane {

Platform makeDefaultPlatform() {
    Platform p;
    p.timers = makeQtTimerService();
    p.assets = makeResourceAssetBundle();
    // The window does not exist yet; the dialogs take the active window as parent when they open.
    p.dialogs = makeQtFileDialogs();
    p.history = makeSettingsFileHistory();
    // The GL context is made on first use; without one, every program load fails with its reason.
    auto gpu = GpuRenderer::withQtContext();
    gpu->setProgramCacheFolder(gl::defaultProgramCacheFolder());
    p.gpu = std::move(gpu);
    return p;
}

} // namespace veltrane
