#pragma once
// Waits for a load to finish in the real window.
#include "main_screen.h"
#include "support/wait.h"

namespace veltrane::test {

// True once `name` is the loaded image and nothing runs, after the window was rebuilt from it.
inline bool shows(MainScreen& screen, const QString& name) {
    const bool loaded = waitUntil([&] {
        const StudioFields& f = screen.state().fields();
        return f.imageName == name && f.sourceImage && !f.busy;
    });
    settle(5);
    return loaded;
}

} // namespace veltrane::test
