// Undo and redo of setting changes through the window's keys, after real drags, clicks and loads.
#include "examples.h"
#include "settings_history.h"
#include "sidebar/chip.h"
#include "sidebar/slider_row.h"
#include "sidebar/studio_slider.h"
#include "sidebar/toggle_switch.h"
#include "stage/framed_canvas.h"
#include "support/slider_drag.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QLabel>

using namespace veltrane;

namespace {

class Undo : public test::StudioFixture {
protected:
    StudioSlider* thumb(const QString& label) const { return slider(label)->slider(); }
    ToggleSwitch* toggle(const QString& title) const {
        return test::need<ToggleSwitch>(screen, QStringLiteral("Switch:") + title);
    }
    // Presses the thumb's track at from, moves through the steps to to, releases there.
    void drag(StudioSlider* s, double from, double to) {
        test::dragSlider(s, from, to);
        refresh();
    }
    void undo() { press(Qt::Key_Z, Qt::ControlModifier); }
    void redo(bool withY = false) {
        if (withY)
            press(Qt::Key_Y, Qt::ControlModifier);
        else
            press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    double strength() const { return fields().generator.bumpStrength; }
};

TEST_F(Undo, OneSliderDragIsOneStepBothWays) {
    StudioSlider* s = thumb("Bump strength");
    drag(s, 0.1, 0.9);
    const double dragged = strength();
    ASSERT_GT(dragged, 8.0);
    EXPECT_EQ(screen->state().history().undoDepth(), 1u);
    undo();
    EXPECT_EQ(strength(), 2.5);
    EXPECT_EQ(s->value(), 20); // the thumb follows the restored value
    redo();
    EXPECT_EQ(strength(), dragged);
    undo();
    redo(/*withY=*/true);
    EXPECT_EQ(strength(), dragged);
    // Arrow keys on the focused slider are a step each.
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Left);
    QTest::keyClick(s, Qt::Key_Left);
    refresh();
    undo();
    undo();
    EXPECT_EQ(strength(), dragged);
    undo();
    EXPECT_EQ(strength(), 2.5);
    undo(); // nothing left: no change, no crash
    EXPECT_EQ(strength(), 2.5);
}

TEST_F(Undo, StepsGoBackInOrderAndANewChangeDropsTheRedo) {
    QTest::mouseClick(chip("Deep Surface"), Qt::LeftButton); // a preset: one step of two values
    refresh();
    QTest::mouseClick(toggle("Seamless tiling"), Qt::LeftButton);
    refresh();
    auto* source = test::need<QComboBox>(screen, QStringLiteral("HeightSource"));
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Down); // the next channel: red
    refresh();
    ASSERT_EQ(fields().generator.heightSource, Channel::Red);

    const struct {
        Channel channel;
        bool seamless;
        double strength;
        Kernel kernel;
    } back[] = {{Channel::Luminance, true, 5.0, Kernel::Medium},
                {Channel::Luminance, false, 5.0, Kernel::Medium},
                {Channel::Luminance, false, 2.5, Kernel::Fine}};
    for (const auto& b : back) {
        undo();
        EXPECT_EQ(fields().generator.heightSource, b.channel);
        EXPECT_EQ(fields().generator.seamless, b.seamless);
        EXPECT_EQ(strength(), b.strength);
        EXPECT_EQ(fields().generator.kernel, b.kernel);
    }
    EXPECT_EQ(source->currentIndex(), 0);
    redo();
    EXPECT_EQ(strength(), 5.0);
    QTest::mouseClick(chip("Soft 7×7"), Qt::LeftButton);
    refresh();
    EXPECT_FALSE(screen->state().history().canRedo());
    redo();
    EXPECT_EQ(fields().generator.kernel, Kernel::Soft);
    EXPECT_FALSE(fields().generator.seamless);
}

TEST_F(Undo, LoadingKeepsTheStepsAndIsNotUndone) {
    drag(thumb("Bump strength"), 0.1, 0.9);
    QTest::mouseClick(test::need<QWidget>(screen, QStringLiteral("Tile:Noise height")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return fields().imageName == QStringLiteral("Noise height") && !fields().busy; }));
    const ImageRef loaded = fields().sourceImage;
    const int generation = screen->state().normalPreviewGeneration();
    undo();
    EXPECT_EQ(strength(), 2.5);
    EXPECT_EQ(fields().sourceImage, loaded);
    EXPECT_EQ(fields().imageName, QStringLiteral("Noise height"));
    // The restored strength makes the preview stale: it is rebuilt after the debounce.
    EXPECT_TRUE(fields().normalsStale || screen->state().normalPreviewTimerPending() ||
                screen->state().normalPreviewGeneration() > generation);
    undo();
    EXPECT_EQ(fields().imageName, QStringLiteral("Noise height"));
}

// A drag on the material view aims the light and stops its turning: one step, which Ctrl+Z takes
// back (the turning resumes).
TEST_F(Undo, ALightDragIsOneStep) {
    selectTab(Tab::Material);
    ASSERT_TRUE(fields().lighting.autoRotate);
    QWidget* canvas = screen->framedCanvas();
    const QPoint middle = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(canvas, middle + QPoint(10 * i, -6 * i));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, middle + QPoint(80, -48));
    refresh();
    ASSERT_FALSE(fields().lighting.autoRotate);
    undo();
    EXPECT_TRUE(fields().lighting.autoRotate);
    redo();
    EXPECT_FALSE(fields().lighting.autoRotate);
}

TEST_F(Undo, PhotoPrepOnThenUndonePutsTheSourceBackAsTheHeight) {
    QTest::mouseClick(toggle("Enable photo prep"), Qt::LeftButton);
    refresh();
    ASSERT_TRUE(fields().photoPrep.enabled);
    timers->advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return !fields().busy; }));
    undo();
    EXPECT_FALSE(fields().photoPrep.enabled);
    timers->advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return !fields().busy; }));
    EXPECT_EQ(fields().heightImage, fields().sourceImage);
    EXPECT_FALSE(toggle("Enable photo prep")->isChecked());
}

// Ctrl+Z pressed while the thumb is still held: the drag so far is taken back, and what the drag
// does after it is a step of its own, not joined to the step before the drag.
TEST_F(Undo, AnUndoInTheMiddleOfADragEndsItsStep) {
    QTest::mouseClick(toggle("Seamless tiling"), Qt::LeftButton); // the step before the drag
    refresh();
    ASSERT_TRUE(fields().generator.seamless);
    StudioSlider* s = thumb("Bump strength");
    const auto at = [&](double t) { return test::sliderPoint(s, t); };
    QTest::mousePress(s, Qt::LeftButton, {}, at(0.1));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(s, at(0.1 + 0.3 * i / 4));
    refresh();
    const double halfway = strength();
    ASSERT_GT(halfway, 3.5);
    undo(); // the button still down
    EXPECT_EQ(strength(), 2.5);
    EXPECT_TRUE(fields().generator.seamless);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(s, at(0.4 + 0.5 * i / 4));
    QTest::mouseRelease(s, Qt::LeftButton, {}, at(0.9));
    refresh();
    const double dragged = strength();
    ASSERT_GT(dragged, 8.0);
    EXPECT_FALSE(screen->state().history().canRedo()); // the new step dropped the undone one

    undo();
    EXPECT_EQ(strength(), 2.5);
    EXPECT_TRUE(fields().generator.seamless); // the step before the drag is still there
    redo();
    EXPECT_EQ(strength(), dragged);
    undo();
    undo();
    EXPECT_FALSE(fields().generator.seamless);
    EXPECT_EQ(strength(), 2.5);
    EXPECT_FALSE(screen->state().history().canUndo());
}

// The studio keeps the last 200 steps: after 201 changes, 200 undos go back to the state after
// the first, and the first is no longer there to undo.
TEST_F(Undo, TheLast200StepsAreKept) {
    StudioSlider* s = thumb("Bump strength");
    s->setFocus();
    // 2.5 → 2.6 → 2.5 → …: odd changes leave 2.6, even ones 2.5.
    for (int i = 1; i <= 201; ++i)
        QTest::keyClick(s, i % 2 ? Qt::Key_Right : Qt::Key_Left);
    refresh();
    ASSERT_EQ(strength(), 2.6);
    for (int i = 0; i < 199; ++i) {
        QApplication::setActiveWindow(screen.get());
        QTest::keyClick(screen.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    refresh();
    EXPECT_EQ(strength(), 2.5); // before the third change
    undo();
    EXPECT_EQ(strength(), 2.6); // before the second: the state the first change left
    undo();
    EXPECT_EQ(strength(), 2.6); // the first change is gone
    redo();
    EXPECT_EQ(strength(), 2.5);
}

// The history on its own, with a small limit: the oldest steps go first, in order.
TEST(SettingsHistoryLimit, KeepsTheNewestStepsUpToItsLimit) {
    SettingsHistory history(3);
    Settings s;
    std::vector<Settings> states{s};
    for (double v : {3.0, 4.0, 5.0, 6.0, 7.0}) {
        const Settings before = s;
        s.generator.bumpStrength = v;
        history.record(before, s);
        states.push_back(s);
    }
    EXPECT_EQ(history.undoDepth(), 3u);
    for (double back : {6.0, 5.0, 4.0}) {
        const std::optional<Settings> undone = history.undo(s);
        ASSERT_TRUE(undone) << back;
        s = *undone;
        EXPECT_EQ(s.generator.bumpStrength, back);
    }
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(s));
    for (double forth : {5.0, 6.0, 7.0}) {
        const std::optional<Settings> redone = history.redo(s);
        ASSERT_TRUE(redone) << forth;
        s = *redone;
        EXPECT_EQ(s.generator.bumpStrength, forth);
    }
    EXPECT_FALSE(history.redo(s));
}

TEST_F(Undo, TheQuickTourListsTheKeys) {
    press(Qt::Key_F1);
    auto* body = test::need<QLabel>(screen, QStringLiteral("QuickTourBody"));
    for (const char* keys : {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y"})
        EXPECT_TRUE(body->text().contains(QLatin1String(keys))) << keys;
}

} // namespace
