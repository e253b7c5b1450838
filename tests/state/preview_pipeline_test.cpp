#include "main_screen_state.h"
#include "programs/slot_fillers.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/images.h"
#include "support/wait.h"
#include "view/view_image.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

struct FitCase {
    int w, h;
    double fw, fh;
};

class FitSize : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitSize, LongerSideAtMost768) {
    const FitCase c = GetParam();
    EXPECT_EQ(fitSize(QSize(c.w, c.h)), QSizeF(c.fw, c.fh));
}

INSTANTIATE_TEST_SUITE_P(Preview, FitSize,
                         ::testing::Values(FitCase{2048, 2048, 768, 768},
                                           FitCase{2048, 512, 768, 192},
                                           FitCase{1366, 2048, 512, 768}, // 512.25
                                           FitCase{1000, 10, 768, 8}, FitCase{2048, 1, 768, 1},
                                           FitCase{500, 300, 500, 300}, FitCase{769, 1, 768, 1},
                                           FitCase{1, 1, 1, 1}));

class PreviewPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        Platform p;
        p.timers = timers;
        p.gpu = gpu;
        state = std::make_unique<MainScreenState>(p);
        state->start();
        test::installPrograms(*state, *gpu);
    }

    void install(ImageRef img) {
        state->setState([&](StudioFields& f) {
            f.sourceImage = img;
            f.heightImage = img;
            f.sourceView = f.viewImage = viewImageOf(img);
        });
    }

    std::shared_ptr<test::FakeTimerService> timers = std::make_shared<test::FakeTimerService>();
    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    std::unique_ptr<MainScreenState> state;
};

TEST_F(PreviewPipeline, RequestsOffTheLitTabsOnlyMarkStale) {
    install(test::solidImage(64, 64));
    for (Tab tab : {Tab::Normal, Tab::Height}) {
        state->setState([&](StudioFields& f) {
            f.activeTab = tab;
            f.normalsStale = false;
        });
        state->scheduleNormalPreview(true);
        state->scheduleNormalPreview(false);
        test::settle();
        EXPECT_TRUE(state->fields().normalsStale);
        EXPECT_EQ(timers->started(), 0);
        EXPECT_TRUE(gpu->calls.empty());
    }
}

TEST_F(PreviewPipeline, ABurstOfRequestsRendersOnce120msAfterTheLast) {
    install(test::solidImage(2048, 512));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    for (int i = 0; i < 5; ++i) {
        state->scheduleNormalPreview();
        timers->advance(100);
    }
    test::settle();
    EXPECT_TRUE(gpu->calls.empty());
    timers->advance(19);
    test::settle();
    EXPECT_TRUE(gpu->calls.empty());
    timers->advance(1);
    test::settle();
    ASSERT_EQ(gpu->calls.size(), 1u);
    EXPECT_EQ(gpu->calls[0].pixels, QSize(768, 192));
    EXPECT_EQ(gpu->calls[0].floats[0], 768.0f);
    EXPECT_EQ(gpu->calls[0].floats[1], 192.0f);
    EXPECT_EQ(gpu->calls[0].samplers[0], state->fields().heightImage);
    ASSERT_TRUE(state->fields().normalPreview);
    EXPECT_EQ(state->fields().normalPreview->size(), QSize(768, 192));
    EXPECT_FALSE(state->fields().buildingNormals);
    EXPECT_FALSE(state->fields().normalsStale);
}

TEST_F(PreviewPipeline, OnlyTheNewestOfTwoRendersInstalls) {
    install(test::solidImage(32, 32));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Sphere; });
    const int before = Image::liveCount();
    state->scheduleNormalPreview(true);
    state->scheduleNormalPreview(true);
    EXPECT_TRUE(state->fields().buildingNormals);
    test::settle();
    EXPECT_EQ(gpu->calls.size(), 2u);
    EXPECT_EQ(state->normalPreviewGeneration(), 2);
    ASSERT_TRUE(state->fields().normalPreview);
    // The first result was released on arrival: only the installed preview is new.
    EXPECT_EQ(Image::liveCount(), before + 1);
    EXPECT_FALSE(state->fields().buildingNormals);
}

// Slopes are per texel: drawn from a copy half the size, the preview takes half the strength, so
// that it shows the relief of the full-size export; at most 2048 the image is its own copy.
TEST_F(PreviewPipeline, AnImageDrawnFromASmallerCopyTakesTheStrengthOfItsSize) {
    const int strength =
        programLayout(QStringLiteral("shaders/normal_map.frag"))->floatSlot("uStrength");
    ASSERT_GE(strength, 0);
    struct Case {
        QSize image;
        float strength;
    };
    for (const Case& c : {Case{{4096, 64}, 1.25f}, Case{{3072, 3072}, 2.5f * 2048 / 3072},
                          Case{{2048, 64}, 2.5f}}) {
        install(test::solidImage(c.image.width(), c.image.height()));
        gpu->calls.clear();
        state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
        state->scheduleNormalPreview(/*immediate=*/true);
        test::settle();
        ASSERT_EQ(gpu->calls.size(), 1u) << c.image.width();
        EXPECT_FLOAT_EQ(gpu->calls[0].floats[strength], c.strength) << c.image.width();
        EXPECT_EQ(state->fields().generator.bumpStrength, 2.5); // the setting itself is unchanged
    }
}

TEST_F(PreviewPipeline, AFailedRenderKeepsThePreviousPreviewAndSaysWhy) {
    install(test::solidImage(32, 32));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    state->scheduleNormalPreview(true);
    test::settle();
    const ImageRef previous = state->fields().normalPreview;
    ASSERT_TRUE(previous);
    QSignalSpy messages(state.get(), &MainScreenState::messageShown);
    gpu->failRenders = true;
    state->scheduleNormalPreview(true);
    test::settle();
    EXPECT_EQ(state->fields().normalPreview, previous);
    EXPECT_FALSE(state->fields().buildingNormals);
    EXPECT_FALSE(state->fields().normalsStale);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(),
              "Could not build the normal preview: GL_OUT_OF_MEMORY");
}

TEST_F(PreviewPipeline, AnOutdatedFailureSaysNothing) {
    install(test::solidImage(32, 32));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    QSignalSpy messages(state.get(), &MainScreenState::messageShown);
    gpu->failRenders = true;
    state->scheduleNormalPreview(true);
    state->scheduleNormalPreview(true);
    test::settle();
    EXPECT_EQ(messages.count(), 1); // only the current render speaks
}

TEST_F(PreviewPipeline, NoProgramOrNoImageStartsNothing) {
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    state->scheduleNormalPreview(true);
    test::settle();
    EXPECT_TRUE(gpu->calls.empty());
    EXPECT_TRUE(state->fields().normalsStale);
    EXPECT_FALSE(state->fields().buildingNormals);
    EXPECT_EQ(state->normalPreviewGeneration(), 0);
}

TEST_F(PreviewPipeline, TheReplacedPreviewLivesUntilTheNextFrame) {
    install(test::solidImage(32, 32));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    state->scheduleNormalPreview(true);
    test::settle();
    std::weak_ptr<const Image> first = state->fields().normalPreview;
    state->scheduleNormalPreview(true);
    test::settle();
    EXPECT_NE(state->fields().normalPreview, first.lock());
    EXPECT_FALSE(first.expired()); // the frame on screen may still paint it
    state->framePresented();
    EXPECT_TRUE(first.expired());
}

TEST_F(PreviewPipeline, EndingWithAPendingTimerMeansItNeverFires) {
    install(test::solidImage(32, 32));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    state->scheduleNormalPreview();
    EXPECT_TRUE(state->normalPreviewTimerPending());
    state->end();
    timers->advance(1000);
    test::settle();
    EXPECT_TRUE(gpu->calls.empty());
}

TEST_F(PreviewPipeline, SelectingALitTabRendersOnlyWhenStaleOrMissing) {
    install(test::solidImage(32, 32));
    state->selectTab(Tab::Normal);
    state->selectTab(Tab::Height);
    test::settle();
    EXPECT_TRUE(gpu->calls.empty()); // tabs 0 and 3 never render
    state->selectTab(Tab::Material);
    test::settle();
    EXPECT_EQ(gpu->calls.size(), 1u);
    state->selectTab(Tab::Sphere);
    state->selectTab(Tab::Material);
    test::settle();
    EXPECT_EQ(gpu->calls.size(), 1u); // fresh and present: reused
    // A setting change on tab 0, then tab 2: at once, not after the debounce.
    state->selectTab(Tab::Normal);
    state->setState([](StudioFields& f) { f.generator.bumpStrength = 5; });
    state->scheduleNormalPreview();
    state->selectTab(Tab::Sphere);
    test::settle();
    EXPECT_EQ(gpu->calls.size(), 2u);
    EXPECT_EQ(gpu->calls.back().floats[2], 5.0f);
}

} // namespace
