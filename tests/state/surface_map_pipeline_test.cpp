// The surface-map pipeline inside the state: the ORM preview the shaded material view samples,
// rendered from the height plane once per source, and only the newest render shown.
#include "export/map_export.h"
#include "main_screen_state.h"
#include "programs/slot_fillers.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/images.h"
#include "support/wait.h"
#include "view/view_image.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

class OrmPreview : public ::testing::Test {
protected:
    void SetUp() override {
        Platform p;
        p.timers = std::make_shared<test::FakeTimerService>();
        p.gpu = gpu;
        state = std::make_unique<MainScreenState>(p);
        state->start();
        test::installPrograms(*state, *gpu);
        std::array<ProgramRef, kPlaneMapCount> programs;
        for (const MapRow& map : mapTable()) {
            if (!map.readsPlane)
                continue;
            const QString key = QString::fromLatin1(map.programKey);
            programs[planeIndex(map.id)] = *gpu->loadProgram(key, {}, programLayout(key));
        }
        const ImageRef image = test::solidImage(32, 32);
        state->setState([&](StudioFields& f) {
            f.surfacePrograms = programs;
            f.sourceImage = image;
            f.heightImage = image;
            f.sourceView = f.viewImage = viewImageOf(image);
        });
    }

    const StudioFields& fields() const { return state->fields(); }
    static QString ormKey() { return QStringLiteral("shaders/orm_map.frag"); }
    void shadeWithMaps() {
        state->setState([](StudioFields& f) {
            f.activeTab = Tab::Material;
            f.lighting.useSurfaceMaps = true;
        });
    }
    std::vector<const test::FakeGpu::Strip*> ormStrips() const {
        std::vector<const test::FakeGpu::Strip*> out;
        for (const auto& strip : gpu->strips)
            if (strip.key == ormKey())
                out.push_back(&strip);
        return out;
    }

    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    std::unique_ptr<MainScreenState> state;
};

TEST_F(OrmPreview, IsRenderedOnceFromThePlaneOfTheCurrentSource) {
    shadeWithMaps();
    ASSERT_TRUE(test::waitUntil([&] { return bool(fields().ormPreview); }));
    ASSERT_EQ(gpu->calls.size(), 1u);
    EXPECT_EQ(gpu->calls[0].key, ormKey());
    EXPECT_EQ(gpu->calls[0].samplers.at(0), fields().heightPlane);
    // A change that reaches nothing of the map asks for no new render.
    state->setState([](StudioFields& f) { f.lighting.autoRotate = false; });
    test::settle();
    EXPECT_EQ(gpu->calls.size(), 1u);
}

// A setting changed while the first render is still in its strips starts a second one; the first
// one's image, though it finishes first, is never shown and says nothing when it fails.
TEST_F(OrmPreview, ARenderOutdatedWhileItRunsIsNeverShown) {
    gpu->stripRowsAt = 8; // four strips, the event loop turning between them
    bool changed = false, shownMeanwhile = false;
    gpu->onStrip = [&](int) {
        shownMeanwhile = shownMeanwhile || fields().ormPreview;
        if (std::exchange(changed, true))
            return;
        state->setState([](StudioFields& f) { f.maps.ao.radius = 8; });
    };
    shadeWithMaps();
    ASSERT_TRUE(test::waitUntil([&] { return bool(fields().ormPreview); }));
    test::settle();
    EXPECT_FALSE(shownMeanwhile);
    // Two renders of four strips, the newer one with the changed radius (slot 3).
    const auto strips = ormStrips();
    ASSERT_EQ(strips.size(), 8u);
    EXPECT_EQ(strips.front()->floats.at(3), 24.0f);
    EXPECT_EQ(strips.back()->floats.at(3), 8.0f);
    // The image shown is the newer render's: its top strip's colour.
    int newerTop = -1;
    for (std::size_t i = 0; i < gpu->strips.size(); ++i)
        if (gpu->strips[i].key == ormKey() && gpu->strips[i].top == 0 &&
            gpu->strips[i].floats.at(3) == 8.0f)
            newerTop = int(i);
    ASSERT_GE(newerTop, 0);
    EXPECT_EQ(fields().ormPreview->pixels().pixelColor(0, 0), gpu->stripFill(newerTop));
}

TEST_F(OrmPreview, AnOutdatedFailureSaysNothing) {
    gpu->stripRowsAt = 8;
    int stripsDrawn = 0;
    gpu->onStrip = [&](int) {
        // The first strip asks for a newer render; from the next one on, every strip fails.
        if (stripsDrawn++ == 0)
            state->setState([](StudioFields& f) { f.maps.ao.radius = 8; });
        else
            gpu->failRenders = true;
    };
    QSignalSpy messages(state.get(), &MainScreenState::messageShown);
    shadeWithMaps();
    ASSERT_TRUE(test::waitUntil([&] { return ormStrips().size() == 3u; }));
    test::settle();
    EXPECT_FALSE(fields().ormPreview);
    ASSERT_EQ(messages.count(), 1); // only the current render speaks
    EXPECT_EQ(messages.at(0).at(0).toString(),
              "Could not build the surface maps of the material preview: GL_OUT_OF_MEMORY");
}

} // namespace
