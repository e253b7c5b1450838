#pragma once
// The services the studio's logic uses, each behind a small interface so tests can hand in fakes.
#include "platform/timers.h"

#include <memory>

namespace veltrane {

class AssetBundle;
class FileDialogs;
class RenderService;

struct Platform {
    std::shared_ptr<TimerService> timers;
    std::shared_ptr<AssetBundle> assets;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<RenderService> gpu;

    // The real services: Qt's timers, the resource bundle, Qt's file dialogs, the offscreen GL
    // renderer. Services that are not yet available stay null.
    static Platform makeDefault();
};

} // namespace veltrane
