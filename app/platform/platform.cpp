#include "platform/platform.h"

namespace veltrane {

Platform Platform::makeDefault() {
    Platform p;
    p.timers = makeQtTimerService();
    return p;
}

} // namespace veltrane
