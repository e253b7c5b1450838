#include "main_screen_state.h"
#include "photo_prep/photo_prep.h"
#include "programs/slot_fillers.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/images.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace veltrane;

namespace {

// A filter whose calls each wait until the test opens their gate; each call's result is a new
// grey image whose value records which call made it.
class GatedFilter {
public:
    struct Call {
        std::promise<void> gate;
        std::shared_future<void> opened;
        PhotoPrepOptions options;
    };

    std::function<ImageRef(const ImageRef&, const PhotoPrepOptions&)> function() {
        return [this](const ImageRef& source, const PhotoPrepOptions& options) -> ImageRef {
            std::shared_future<void> opened;
            int index;
            {
                std::lock_guard lock(mutex_);
                index = int(calls_.size());
                auto call = std::make_unique<Call>();
                call->opened = call->gate.get_future().share();
                call->options = options;
                opened = call->opened;
                calls_.push_back(std::move(call));
            }
            opened.wait();
            struct Done {
                std::atomic<int>& n;
                ~Done() { ++n; }
            } done{finished_};
            if (failing)
                throw std::runtime_error("pixels could not be read");
            return test::solidImage(source->width(), source->height(), QColor(index, index, index));
        };
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return int(calls_.size());
    }
    void open(int index) {
        std::lock_guard lock(mutex_);
        calls_.at(index)->gate.set_value();
    }
    PhotoPrepOptions options(int index) {
        std::lock_guard lock(mutex_);
        return calls_.at(index)->options;
    }
    ~GatedFilter() {
        std::lock_guard lock(mutex_);
        for (auto& c : calls_)
            if (c->opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                c->gate.set_value();
    }
    std::atomic<bool> failing{false};
    int finished() const { return finished_; }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Call>> calls_;
    std::atomic<int> finished_{0};
};

class PhotoPrepRunner : public ::testing::Test {
protected:
    void SetUp() override {
        Platform p;
        p.timers = timers;
        p.gpu = gpu;
        p.photoPrep = filter.function();
        state = std::make_unique<MainScreenState>(p);
        state->start();
        source = test::solidImage(8, 6, QColor(200, 120, 40));
        state->setState([&](StudioFields& f) {
            f.sourceImage = source;
            f.heightImage = source;
            f.photoPrep.enabled = true;
        });
    }
    void TearDown() override {
        state->end();
        for (int i = 0; i < filter.calls(); ++i)
            try {
                filter.open(i);
            } catch (...) {
            }
        test::settle(30);
    }
    int heightValue() const { return qRed(state->fields().heightImage->pixels().pixel(0, 0)); }

    std::shared_ptr<test::FakeTimerService> timers = std::make_shared<test::FakeTimerService>();
    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    GatedFilter filter;
    std::unique_ptr<MainScreenState> state;
    ImageRef source;
};

TEST_F(PhotoPrepRunner, FiveRequestsAHundredMsApartGiveOneRun260msAfterTheLast) {
    for (int i = 0; i < 5; ++i) {
        state->schedulePhotoPrep();
        timers->advance(100);
    }
    EXPECT_EQ(filter.calls(), 0);
    timers->advance(159);
    test::settle();
    EXPECT_EQ(filter.calls(), 0);
    timers->advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    EXPECT_EQ(state->photoPrepGeneration(), 1);
}

TEST_F(PhotoPrepRunner, AnImmediateRequestDropsThePendingOne) {
    state->schedulePhotoPrep();
    state->schedulePhotoPrep(/*immediate=*/true);
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    EXPECT_FALSE(state->photoPrepTimerPending());
    timers->advance(1000);
    test::settle();
    EXPECT_EQ(filter.calls(), 1);
}

TEST_F(PhotoPrepRunner, ARunReadsTheSettingsWhenItStarts) {
    state->setState([](StudioFields& f) {
        f.photoPrep.detailRadius = 14;
        f.generator.heightSource = Channel::Green;
        f.generator.seamless = true;
    });
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    state->setState([](StudioFields& f) { f.photoPrep.detailRadius = 3; });
    const PhotoPrepOptions o = filter.options(0);
    EXPECT_EQ(o.radius, 14);
    EXPECT_EQ(o.channel, 2);
    EXPECT_TRUE(o.wrap);
}

TEST_F(PhotoPrepRunner, OnlyTheNewerOfTwoRunsInstallsAndBusyLastsUntilItEnds) {
    const int before = Image::liveCount();
    // One after the other, so that call index and run order agree.
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 2; }));
    EXPECT_TRUE(state->fields().busy);
    EXPECT_EQ(state->fields().busyMessage, "Applying photo prep…");
    filter.open(1);
    ASSERT_TRUE(test::waitUntil([&] { return !state->fields().busy; }));
    EXPECT_EQ(heightValue(), 1);
    filter.open(0); // the older run arrives late: dropped at once
    EXPECT_TRUE(test::waitUntil([&] { return Image::liveCount() == before + 1; }));
    EXPECT_EQ(heightValue(), 1);
    EXPECT_NE(state->fields().heightImage, source);
}

TEST_F(PhotoPrepRunner, SwitchingOffRestoresTheSourceAndDropsTheRunInFlight) {
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    state->setState([](StudioFields& f) { f.photoPrep.enabled = false; });
    state->schedulePhotoPrep();
    timers->advance(260);
    EXPECT_EQ(state->fields().heightImage, source);
    EXPECT_FALSE(state->fields().busy);
    const int before = Image::liveCount();
    filter.open(0);
    // The late result is made and then dropped without ever being installed.
    EXPECT_TRUE(test::waitUntil([&] { return filter.finished() == 1; }));
    test::settle(50);
    EXPECT_EQ(state->fields().heightImage, source);
    EXPECT_TRUE(test::waitUntil([&] { return Image::liveCount() == before; }));
}

TEST_F(PhotoPrepRunner, SwitchingOffReleasesTheOldResultAfterTheNextFrame) {
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    filter.open(0);
    ASSERT_TRUE(test::waitUntil([&] { return !state->fields().busy; }));
    std::weak_ptr<const Image> prepared = state->fields().heightImage;
    state->setState([](StudioFields& f) { f.photoPrep.enabled = false; });
    state->runPhotoPrep();
    EXPECT_EQ(state->fields().heightImage, source);
    EXPECT_FALSE(prepared.expired());
    state->framePresented();
    EXPECT_TRUE(prepared.expired());
    EXPECT_EQ(source.use_count(), 3); // the test, the source field, the height field
}

TEST_F(PhotoPrepRunner, AFailingFilterKeepsTheHeightImageAndSaysWhy) {
    QSignalSpy messages(state.get(), &MainScreenState::messageShown);
    filter.failing = true;
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    filter.open(0);
    ASSERT_TRUE(test::waitUntil([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toString(), "Photo prep failed: pixels could not be read");
    EXPECT_FALSE(state->fields().busy);
    EXPECT_EQ(state->fields().heightImage, source);
}

TEST_F(PhotoPrepRunner, NoImageNoRun) {
    state->setState([](StudioFields& f) {
        f.sourceImage.reset();
        f.heightImage.reset();
    });
    QSignalSpy messages(state.get(), &MainScreenState::messageShown);
    state->runPhotoPrep();
    test::settle();
    EXPECT_EQ(filter.calls(), 0);
    EXPECT_FALSE(state->fields().busy);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(state->photoPrepGeneration(), 1);
}

TEST_F(PhotoPrepRunner, AResultFromAnEarlierSourceNeverReplacesANewerImage) {
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    // A non-photo image installed meanwhile: no new run, so only the source tells.
    ImageRef next = test::solidImage(4, 4, Qt::white);
    state->setState([&](StudioFields& f) {
        f.sourceImage = next;
        f.heightImage = next;
        f.photoPrep.enabled = false;
        f.busy = false;
    });
    filter.open(0);
    EXPECT_TRUE(test::waitUntil([&] { return filter.finished() == 1; }));
    test::settle(50);
    EXPECT_EQ(state->fields().heightImage, next);
    EXPECT_EQ(state->fields().sourceImage, next);
}

TEST_F(PhotoPrepRunner, AFinishedRunRefreshesThePreviewOnALitTab) {
    auto normal =
        *gpu->loadProgram("shaders/normal_map.frag", {}, programLayout("shaders/normal_map.frag"));
    state->setState([&](StudioFields& f) {
        f.normalProgram = normal;
        f.activeTab = Tab::Sphere;
    });
    state->runPhotoPrep();
    ASSERT_TRUE(test::waitUntil([&] { return filter.calls() == 1; }));
    filter.open(0);
    ASSERT_TRUE(test::waitUntil([&] { return bool(state->fields().normalPreview); }));
    ASSERT_EQ(gpu->calls.size(), 1u);
    EXPECT_EQ(gpu->calls[0].samplers[0], state->fields().heightImage);
    EXPECT_EQ(gpu->calls[0].floats[5], 0.0f); // luminance: the result is grey
}

} // namespace
