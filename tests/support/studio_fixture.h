#pragma once
// The real window on the brick example, with stand-ins for the GPU, the timers and photo prep,
// and finders for the sidebar's controls by their labels.
#include "main_screen.h"
#include "sidebar/chip.h"
#include "sidebar/panel.h"
#include "sidebar/slider_row.h"
#include "sidebar/studio_slider.h"
#include "sidebar/switch_row.h"
#include "sidebar/toggle_switch.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/studio_window.h"
#include "support/wait.h"
#include "support/widgets.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace veltrane::test {

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureStudioTheme();
        Platform p = makeDefaultPlatform();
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

    // Each fails the test with the control's name when it is missing.
    SliderRow* slider(const QString& label) const {
        return rowOf<SliderRow>(need<StudioSlider>(screen, QStringLiteral("Slider:") + label));
    }
    SwitchRow* switchRow(const QString& title) const {
        return rowOf<SwitchRow>(need<ToggleSwitch>(screen, QStringLiteral("Switch:") + title));
    }
    Chip* chip(const QString& label) const {
        return needWhere<Chip>(
            screen.get(), [&](Chip* c) { return c->text() == label; },
            QStringLiteral("chip \"%1\"").arg(label));
    }
    template <typename Row> static Row* rowOf(QWidget* control) {
        auto* row = qobject_cast<Row*>(control->parentWidget());
        if (!row)
            throw MissingWidget("a control outside its row: " +
                                control->objectName().toStdString());
        return row;
    }
    void refresh() { settle(5); }
    void selectTab(Tab tab) {
        screen->state().selectTab(tab);
        refresh();
    }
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
