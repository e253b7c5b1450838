#pragma once
// A studio window with the fake GPU, fake timers and a pass-through photo prep, shown and with the
// brick example loaded: the fixture of the suites that drive the window through its input.
#include "main_screen.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/studio_window.h"
#include "support/wait.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace veltrane::test {

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureStudioTheme();
        Platform p = Platform::makeDefault();
        p.timers = timers;
        p.gpu = gpu;
        p.photoPrep = [](const ImageRef& image, const PhotoPrepOptions&) { return image; };
        screen = std::make_unique<MainScreen>(p);
        screen->resize(windowSize());
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(waitUntil([&] {
            return screen->state().fields().heightImage && !screen->state().fields().busy;
        }));
        settle();
    }
    virtual QSize windowSize() const { return {1400, 900}; }
    void refresh() { settle(5); }
    // A key press on the window through its shortcuts. Suites share one X server, so another
    // suite's window may hold the focus: the window is made Qt's active one just before.
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QApplication::setActiveWindow(screen.get());
        QTest::keyClick(screen.get(), Qt::Key(key), modifiers);
        refresh();
    }
    const StudioFields& fields() const { return screen->state().fields(); }

    std::shared_ptr<FakeTimerService> timers = std::make_shared<FakeTimerService>();
    std::shared_ptr<FakeGpu> gpu = std::make_shared<FakeGpu>();
    std::unique_ptr<MainScreen> screen;
};

} // namespace veltrane::test
