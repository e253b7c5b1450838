// Which rebuilds repaint the stage's view: the real window with its GL renderer, the default
// example loaded, ticks of the light and unrelated changes driven by hand. The light's own
// controller is paused so that only the ticks a test sends move the light.
#include "main_screen.h"
#include "painters/displacement_shader_painter.h"
#include "painters/lighting_shader_painter.h"
#include "painters/material_shader_painter.h"
#include "painters/normal_shader_painter.h"
#include "sidebar/studio_slider.h"
#include "stage/busy_veil.h"
#include "stage/framed_canvas.h"
#include "stage/tab_strip.h"
#include "stage/view_canvas.h"
#include "stage/viewport.h"
#include "support/studio_window.h"
#include "support/wait.h"
#include "support/widgets.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

constexpr int kLoadTimeoutMs = 30000;
constexpr int kPaintTimeoutMs = 3000;

class StageRepaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::ensureStudioTheme();
        screen_ = new MainScreen(makeDefaultPlatform());
        screen_->resize(1280, 800);
        screen_->show();
        if (!QTest::qWaitForWindowExposed(screen_))
            return;
        if (QVariantAnimation* anim = screen_->state().animController())
            anim->pause();
        // The surface maps' programs load in the background once the first view is up; with an
        // empty program cache llvmpipe compiles them on the interface thread, holding back the
        // paints a test waits for. They are in before the first test.
        ready_ = test::waitUntil(
            [] {
                const StudioFields& f = screen_->state().fields();
                return f.shadersReady() && f.heightImage &&
                       f.imageName == QStringLiteral("Brick height") && !f.busy &&
                       std::all_of(f.surfaceShaders.begin(), f.surfaceShaders.end(),
                                   [](const ShaderRef& s) { return bool(s); });
            },
            kLoadTimeoutMs);
    }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ready_) << "the programs and the default example did not load";
        state().setState([](StudioFields& f) { f.lighting.autoRotate = true; });
    }

    static MainScreenState& state() { return screen_->state(); }
    static ViewCanvas* canvas() { return screen_->framedCanvas()->canvas(); }

    // No timer armed, no work under way, the queued rebuild done and the frame painted.
    static bool waitIdle() {
        const bool idle = test::waitUntil(
            [] {
                const StudioFields& f = state().fields();
                return !state().photoPrepTimerPending() && !state().normalPreviewTimerPending() &&
                       !f.busy && !f.buildingNormals;
            },
            kLoadTimeoutMs);
        test::settle(60);
        // On a loaded machine the paint a change asked for may still be waiting for its turn:
        // it is made now, so it counts for the change and not for what the test does next. A
        // canvas that owes no paint draws its kept picture and counts nothing.
        canvas()->repaint();
        return idle;
    }

    // The canvas draws the tab's own view: the rebuild for the tab has been made.
    static bool paintsTab(Tab tab) {
        const ViewPainter* p = canvas()->painter().get();
        switch (tab) {
        case Tab::Normal:
            return dynamic_cast<const NormalShaderPainter*>(p);
        case Tab::Material:
            return dynamic_cast<const MaterialPreviewPainter*>(p);
        case Tab::Sphere:
            return dynamic_cast<const LightingPreviewPainter*>(p);
        case Tab::Height:
            return dynamic_cast<const DisplacementShaderPainter*>(p);
        case Tab::Maps:
            break;
        }
        return false;
    }

    // Shows the tab with its view painted and nothing left to do.
    static bool showTab(int tab) {
        state().selectTab(Tab(tab));
        const bool shown = test::waitUntil(
            [tab] {
                const StudioFields& f = state().fields();
                const bool lit = isLitTab(Tab(tab));
                return f.activeTab == Tab(tab) && (!lit || f.normalPreview) &&
                       paintsTab(Tab(tab)) && canvas()->isVisible();
            },
            kLoadTimeoutMs);
        return shown && waitIdle();
    }

    inline static MainScreen* screen_ = nullptr;
    inline static bool ready_ = false;
};

// The light's ticks on the views it does not reach.

class UnlitTabTicks : public StageRepaint, public ::testing::WithParamInterface<int> {};

TEST_P(UnlitTabTicks, DoNotMoveTheLightOrRepaint) {
    ASSERT_TRUE(showTab(GetParam()));
    const QPointF light = state().fields().lighting.lightPosition;
    const int paints = canvas()->paintCount();
    for (double t : {0.1, 0.35, 0.6, 0.85}) {
        state().onLightTick(t);
        test::settle(30);
        EXPECT_EQ(state().fields().lighting.lightPosition, light) << t; // at every tick
    }
    canvas()->repaint(); // a paint still owed counts
    EXPECT_EQ(state().fields().lighting.lightPosition, light);
    EXPECT_EQ(canvas()->paintCount(), paints);
}

INSTANTIATE_TEST_SUITE_P(Stage, UnlitTabTicks, ::testing::Values(0, 3),
                         [](const auto& info) { return "Tab" + std::to_string(info.param); });

// On the lit views every tick that moves the light repaints once; one that leaves it where it is
// repaints nothing.

class LitTabTicks : public StageRepaint, public ::testing::WithParamInterface<int> {};

TEST_P(LitTabTicks, EachMoveRepaintsExactlyOnce) {
    ASSERT_TRUE(showTab(GetParam()));
    // From the start of the period: the light at (0.9, 0), a quarter turn on at (0, 0.9).
    struct Tick {
        double value;
        int repaints;
    };
    const Tick ticks[] = {{0.0, 1}, {0.25, 1}, {0.25, 0}, {0.5, 1}, {0.6, 1}, {0.6, 0}};
    state().onLightTick(0.5); // away from the first tick's position
    test::waitUntil([] { return state().fields().lighting.lightPosition.x() < 0; },
                    kPaintTimeoutMs);
    test::settle(60);
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.value);
        const int before = canvas()->paintCount();
        state().onLightTick(tick.value);
        if (tick.repaints > 0) {
            EXPECT_TRUE(
                test::waitUntil([&] { return canvas()->paintCount() > before; }, kPaintTimeoutMs));
        }
        test::settle(60);    // a second paint would have come by now
        canvas()->repaint(); // and one still owed is made now
        EXPECT_EQ(canvas()->paintCount() - before, tick.repaints);
    }
    EXPECT_NEAR(state().fields().lighting.lightPosition.x(), 0.9 * std::cos(1.2 * M_PI), 1e-12);
    EXPECT_NEAR(state().fields().lighting.lightPosition.y(), 0.9 * std::sin(1.2 * M_PI), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Stage, LitTabTicks, ::testing::Values(1, 2),
                         [](const auto& info) { return "Tab" + std::to_string(info.param); });

// Rebuilds on the normal view: only a change that the normal painter reads repaints it. Slider
// cases move the real sidebar slider (hidden or not, its handler and follow-up run as for a drag)
// and move it back afterwards.

struct RebuildCase {
    const char* name;
    const char* slider; // null: a busy message comes and goes instead
    int repaints;
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << c.name;
}

class NormalViewRebuilds : public StageRepaint,
                           public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(NormalViewRebuilds, RepaintOnlyForWhatTheViewReads) {
    const RebuildCase& c = GetParam();
    ASSERT_TRUE(showTab(0));
    StudioSlider* slider = nullptr;
    if (c.slider) {
        slider = test::need<StudioSlider>(screen_,
                                          QStringLiteral("Slider:") + QString::fromUtf8(c.slider));
        ASSERT_NE(slider, nullptr) << c.slider;
    }
    const int start = slider ? slider->value() : 0;
    QSignalSpy rebuilds(&state(), &MainScreenState::rebuildRequested);
    const int before = canvas()->paintCount();
    if (slider) {
        slider->setValue(start + 3 <= slider->maximum() ? start + 3 : start - 3);
    } else {
        // The shape of a load: the veil and the pill show a message over the view.
        state().setState([](StudioFields& f) {
            f.busy = true;
            f.busyMessage = QStringLiteral("Loading Stone height…");
        });
        test::settle(60);
        EXPECT_TRUE(screen_->veil()->isVisible());
        state().setState([](StudioFields& f) { f.busy = false; });
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_GE(rebuilds.count(), 1) << "the change did not rebuild the window";
    EXPECT_EQ(canvas()->paintCount() - before, c.repaints);
    if (slider) {
        slider->setValue(start);
        ASSERT_TRUE(waitIdle());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stage, NormalViewRebuilds,
    ::testing::Values(RebuildCase{"BusyMessageUnderTheVeil", nullptr, 0},
                      // Photo prep is off: the debounced run hands back the same height image
                      // and renders a fresh normal preview, neither of which the view reads.
                      RebuildCase{"PhotoPrepSliderWhilePhotoPrepIsOff", "Detail radius", 0},
                      RebuildCase{"LightingSlider", "Shininess", 0},
                      RebuildCase{"HeightViewSlider", "Depth exponent", 0},
                      // The control: a setting that the view reads repaints it, once.
                      RebuildCase{"BumpStrengthRepaintsOnce", "Bump strength", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
