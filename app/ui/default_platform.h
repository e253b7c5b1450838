#pragma once
// The real services, made where Qt's file dialogs (widgets) can be wired in.
#include "platform.h"

namespace veltrane {

// Qt's timers, the resource bundle, Qt's file dialogs, the history in the platform's settings
// store, the offscreen GL renderer. Services that are not yet available stay null.
Platform makeDefaultPlatform();

} // namespace veltrane
