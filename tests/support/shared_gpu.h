#pragma once
// One renderer for a whole test program, released while the application (and its GL platform)
// still exists: on the Qt context where the suite has a display, on the surfaceless EGL context
// (the command line's) where it runs headless, and a test base whose set-up fails loudly, never
// skips, when GL cannot be had.
#include "platform/gl/gpu_renderer.h"
#include "programs/slot_fillers.h"
#include "support/gpu_fixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace veltrane::test {

inline std::shared_ptr<GpuRenderer>& sharedGpu() {
#if defined(VELTRANE_TEST_HEADLESS)
    static std::shared_ptr<GpuRenderer> gpu = GpuRenderer::withEglContext();
#else
    static std::shared_ptr<GpuRenderer> gpu = GpuRenderer::withQtContext();
#endif
    return gpu;
}

class ReleaseSharedGpu : public ::testing::Environment {
public:
    void TearDown() override { sharedGpu().reset(); }
};
inline const auto* const kReleaseSharedGpu =
    ::testing::AddGlobalTestEnvironment(new ReleaseSharedGpu);

class SharedGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sharedGpu() && sharedGpu()->ready())
            << "OpenGL set-up failed: " << sharedGpu()->error().toStdString();
    }
    GpuRenderer& gpu() { return *sharedGpu(); }

    // A shipped program, loaded once per test program.
    ProgramRef program(const QString& key) {
        static std::map<QString, ProgramRef> cache;
        auto& p = cache[key];
        if (!p) {
            auto loaded = gpu().loadProgram(key, shippedSource(key), programLayout(key));
            EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
            if (loaded)
                p = *loaded;
        }
        return p;
    }
};

} // namespace veltrane::test
