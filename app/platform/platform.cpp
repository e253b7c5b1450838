#include "platform/platform.h"

#include "platform/asset_bundle.h"
#include "platform/file_dialogs.h"
#include "platform/file_history.h"
#include "platform/gpu_renderer.h"
#include "platform/program_cache.h"

namespace veltrane {

Platform Platform::makeDefault() {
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
