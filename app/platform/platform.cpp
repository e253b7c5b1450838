#include "platform/platform.h"

#include "platform/gpu_renderer.h"

namespace veltrane {

Platform Platform::makeDefault() {
    Platform p;
    p.timers = makeQtTimerService();
    // The GL context is made on first use; without one, every program load fails with its reason.
    p.gpu = GpuRenderer::withQtContext();
    return p;
}

} // namespace veltrane
