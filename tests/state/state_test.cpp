#include "main_screen_state.h"
#include "support/fake_timers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

Platform fakePlatform(std::shared_ptr<test::FakeTimerService> timers) {
    Platform p;
    p.timers = std::move(timers);
    return p;
}

TEST(StudioState, DefaultsMatchTheTable) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    const StudioFields& f = s.fields();
    EXPECT_FALSE(f.normalProgram || f.displacementProgram || f.normalShader || f.lightingShader ||
                 f.materialShader || f.displacementShader);
    EXPECT_FALSE(f.sourceImage || f.heightImage || f.normalPreview);
    EXPECT_FALSE(f.imageName || f.selectedExample);
    EXPECT_EQ(f.generator.bumpStrength, 2.5);
    EXPECT_FALSE(f.generator.invertRed);
    EXPECT_FALSE(f.generator.invertGreen);
    EXPECT_EQ(f.generator.heightSource, Channel::Luminance);
    EXPECT_EQ(f.generator.kernel, Kernel::Fine);
    EXPECT_FALSE(f.generator.seamless);
    EXPECT_FALSE(f.photoPrep.enabled);
    EXPECT_EQ(f.photoPrep.detailRadius, 6.0);
    EXPECT_EQ(f.photoPrep.detailAmount, 0.8);
    EXPECT_EQ(f.photoPrep.smoothing, 0.1);
    EXPECT_EQ(f.photoPrep.contrast, 1.1);
    EXPECT_FALSE(f.photoPrep.invert);
    EXPECT_EQ(f.heightView.depthExponent, 1.0);
    EXPECT_EQ(f.heightView.contrastBoost, 1.0);
    EXPECT_FALSE(f.heightView.invert);
    EXPECT_EQ(f.lighting.shininess, 32.0);
    EXPECT_EQ(f.lighting.specularIntensity, 0.8);
    EXPECT_EQ(f.activeTab, Tab::Normal);
    EXPECT_EQ(f.lighting.lightPosition, QPointF(0.9, 0.0));
    EXPECT_TRUE(f.lighting.autoRotate);
    EXPECT_FALSE(f.busy);
    EXPECT_FALSE(f.buildingNormals);
    EXPECT_EQ(f.busyMessage, QStringLiteral("Loading…"));
    EXPECT_TRUE(f.normalsStale);
    EXPECT_EQ(s.photoPrepGeneration(), 0);
    EXPECT_EQ(s.normalPreviewGeneration(), 0);
    EXPECT_EQ(s.animController(), nullptr);
    EXPECT_FALSE(f.shadersReady());
}

TEST(StudioState, NormalChannelIsLuminanceWhilePhotoPrepIsOn) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    for (int channel = 0; channel <= 4; ++channel) {
        s.setState([&](StudioFields& f) {
            f.generator.heightSource = Channel(channel);
            f.photoPrep.enabled = false;
        });
        EXPECT_EQ(s.fields().normalChannel(), Channel(channel));
        s.setState([](StudioFields& f) { f.photoPrep.enabled = true; });
        EXPECT_EQ(s.fields().normalChannel(), Channel::Luminance);
    }
}

TEST(StudioState, ChangesInOneTurnGiveOneRebuild) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    QSignalSpy rebuilds(&s, &MainScreenState::rebuildRequested);
    s.setState([](StudioFields& f) { f.generator.bumpStrength = 4; });
    s.setState([](StudioFields& f) { f.generator.seamless = true; });
    EXPECT_EQ(rebuilds.count(), 0); // applied at once, rebuilt later
    EXPECT_EQ(s.fields().generator.bumpStrength, 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds.count(), 1);
}

TEST(StudioState, StartCreatesTheRepeatingFiveSecondAnimation) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    s.start();
    ASSERT_NE(s.animController(), nullptr);
    EXPECT_EQ(s.animController()->duration(), 5000);
    EXPECT_EQ(s.animController()->loopCount(), -1);
    EXPECT_EQ(s.animController()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(s.present());
    s.end();
    EXPECT_EQ(s.animController(), nullptr);
    EXPECT_FALSE(s.present());
}

TEST(StudioState, MessagesAfterTheEndAreDropped) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    QSignalSpy shown(&s, &MainScreenState::messageShown);
    s.showMessage("before start");
    s.start();
    s.showMessage("first");
    s.showMessage("second");
    s.end();
    s.showMessage("after end");
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(0).at(0).toString(), "first");
    EXPECT_EQ(shown.at(1).at(0).toString(), "second");
}

TEST(StudioState, EndReleasesSharedAndSeparateImagesOnce) {
    const int before = Image::liveCount();
    {
        MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
        s.start();
        QImage px(4, 4, QImage::Format_RGBA8888);
        px.fill(Qt::gray);
        ImageRef source = Image::create(px);
        s.setState([&](StudioFields& f) {
            f.sourceImage = source;
            f.heightImage = source;
            f.sourceView = f.viewImage = source;
            f.normalPreview = Image::create(px);
        });
        source.reset();
        EXPECT_EQ(Image::liveCount(), before + 2);
        s.end();
        EXPECT_EQ(Image::liveCount(), before);
        s.end(); // a second end is harmless
    }
    EXPECT_EQ(Image::liveCount(), before);
}

TEST(StudioState, DisposedImagesLiveUntilTheNextFrame) {
    MainScreenState s(fakePlatform(std::make_shared<test::FakeTimerService>()));
    s.start();
    const int before = Image::liveCount();
    {
        QImage px(2, 2, QImage::Format_RGBA8888);
        s.disposeImageLater(Image::create(px));
        s.disposeImageLater(nullptr); // absent: ignored
    }
    EXPECT_EQ(Image::liveCount(), before + 1);
    EXPECT_EQ(s.pendingDisposals(), 1);
    s.framePresented();
    EXPECT_EQ(Image::liveCount(), before);
}

} // namespace
