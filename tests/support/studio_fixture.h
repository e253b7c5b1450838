#pragma once
// The real window on the brick example, with stand-ins for the GPU, the timers and photo prep,
// and finders for the sidebar's controls by their labels.
#include "main_screen.h"
#include "sidebar_blocks.h"
#include "studio_slider.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/studio_window.h"
#include "support/wait.h"
#include "toggle_switch.h"

#include <QTest>
#include <gtest/gtest.h>

namespace veltrane::test {

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureStudioTheme();
        Platform p = Platform::makeDefault();
        p.timers = timers;
        p.gpu = gpu;
        p.photoPrep = [](const ImageRef& image, const PhotoPrepOptions&) { return image; };
        adjustPlatform(p);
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
    virtual void adjustPlatform(Platform&) {}

    SliderRow* slider(const QString& label) const {
        auto* s = screen->findChild<StudioSlider*>(QStringLiteral("Slider:") + label);
        return s ? qobject_cast<SliderRow*>(s->parentWidget()) : nullptr;
    }
    SwitchRow* switchRow(const QString& title) const {
        auto* s = screen->findChild<ToggleSwitch*>(QStringLiteral("Switch:") + title);
        return s ? qobject_cast<SwitchRow*>(s->parentWidget()) : nullptr;
    }
    Chip* chip(const QString& label) const {
        for (Chip* c : screen->findChildren<Chip*>())
            if (c->text() == label)
                return c;
        return nullptr;
    }
    void refresh() { settle(5); }
    void selectTab(int tab) {
        screen->state().selectTab(tab);
        refresh();
    }

    std::shared_ptr<FakeTimerService> timers = std::make_shared<FakeTimerService>();
    std::shared_ptr<FakeGpu> gpu = std::make_shared<FakeGpu>();
    std::unique_ptr<MainScreen> screen;
};

} // namespace veltrane::test
