// What an undo or a redo says it changed: the notice after real drags, clicks and Ctrl+Z /
// Ctrl+Shift+Z on the window, and the wording for each kind of step.
#include "notice_host.h"
#include "settings/presets.h"
#include "settings_change_text.h"
#include "sidebar/studio_slider.h"
#include "support/slider_drag.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QLabel>
#include <QSignalSpy>

using namespace veltrane;

namespace {

class UndoNotice : public test::StudioFixture {
protected:
    void drag(StudioSlider* s, double from, double to) {
        test::dragSlider(s, from, to);
        refresh();
    }
    // The value part of the row's "Bump strength: 2.5".
    static QString shownValue(SliderRow* row) {
        return row->text().section(QStringLiteral(": "), 1);
    }
    QString notice() const {
        QLabel* label = screen->notices().current();
        return label ? label->text() : QString();
    }
};

TEST_F(UndoNotice, SaysWhatTheKeysTookBackAndBroughtAgain) {
    SliderRow* row = slider(QStringLiteral("Bump strength"));
    ASSERT_EQ(shownValue(row), QStringLiteral("2.5")); // the documented default, as shown
    drag(row->slider(), 0.1, 0.6);
    const QString dragged = shownValue(row);
    ASSERT_NE(dragged, QStringLiteral("2.5"));
    QSignalSpy said(&screen->state(), &MainScreenState::messageShown);

    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Undo: Bump strength %1 → 2.5").arg(dragged));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notice(), QStringLiteral("Redo: Bump strength 2.5 → %1").arg(dragged));
    EXPECT_EQ(shownValue(row), dragged);

    QTest::mouseClick(chip(QStringLiteral("Deep Surface")), Qt::LeftButton);
    refresh();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(notice(), QStringLiteral("Undo: preset Deep Surface"));
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(notice(), QStringLiteral("Redo: preset Deep Surface"));

    // Nothing left to redo: no step, no notice.
    const int before = int(said.count());
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(said.count(), before);
}

struct StepCase {
    const char* name;
    std::function<void(Settings&)> step; // from the defaults
    const char* undo;
    const char* redo;
};

class StepWords : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepWords, NameTheChangeAsTheSidebarShowsIt) {
    const Settings before;
    Settings after = before;
    GetParam().step(after);
    EXPECT_EQ(undoNotice(after, before), QString::fromUtf8(GetParam().undo));
    EXPECT_EQ(redoNotice(before, after), QString::fromUtf8(GetParam().redo));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepWords,
    ::testing::Values(
        StepCase{"Strength", [](Settings& s) { s.generator.bumpStrength = 4; },
                 "Undo: Bump strength 4.0 → 2.5", "Redo: Bump strength 2.5 → 4.0"},
        StepCase{"Kernel", [](Settings& s) { s.generator.kernel = Kernel::Soft; },
                 "Undo: Detail filter scale Soft 7×7 → Fine 3×3",
                 "Redo: Detail filter scale Fine 3×3 → Soft 7×7"},
        StepCase{"Switch", [](Settings& s) { s.generator.seamless = true; },
                 "Undo: Seamless tiling on → off", "Redo: Seamless tiling off → on"},
        StepCase{"Source", [](Settings& s) { s.generator.heightSource = Channel::Red; },
                 "Undo: Height source Red channel → Luminance",
                 "Redo: Height source Luminance → Red channel"},
        StepCase{
            "Preset",
            [](Settings& s) { applyPreset(s, *findQuickPreset(QStringLiteral("Deep Surface"))); },
            "Undo: preset Deep Surface", "Redo: preset Deep Surface"},
        StepCase{"PhotoPreset",
                 [](Settings& s) {
                     applyPhotoPreset(s, *findPhotoPreset(QStringLiteral("Soft surface")));
                 },
                 "Undo: photo preset Soft surface", "Redo: photo preset Soft surface"},
        StepCase{
            "Look",
            [](Settings& s) { applyPreset(s, *findMapsPreset(QStringLiteral("Crisp cavities"))); },
            "Undo: look Crisp cavities", "Redo: look Crisp cavities"},
        StepCase{"Several",
                 [](Settings& s) {
                     s.generator.bumpStrength = 6;
                     s.generator.seamless = true;
                     s.photoPrep.detailRadius = 20;
                 },
                 "Undo: 3 settings (Bump strength, Detail radius, …)",
                 "Redo: 3 settings (Bump strength, Detail radius, …)"},
        // The order of the first names: the source's drop-down, the numbers, the kernel's
        // chips, the switches.
        StepCase{"SourceBeforeNumbers",
                 [](Settings& s) {
                     s.generator.bumpStrength = 4;
                     s.generator.heightSource = Channel::Blue;
                 },
                 "Undo: 2 settings (Height source, Bump strength)",
                 "Redo: 2 settings (Height source, Bump strength)"},
        StepCase{"KernelAfterNumbers",
                 [](Settings& s) {
                     s.generator.kernel = Kernel::Medium;
                     s.maps.orm.metallic = 0.5;
                 },
                 "Undo: 2 settings (Metallic, Detail filter scale)",
                 "Redo: 2 settings (Metallic, Detail filter scale)"},
        StepCase{"KernelBeforeSwitches",
                 [](Settings& s) {
                     s.generator.invertRed = true;
                     s.generator.kernel = Kernel::Soft;
                 },
                 "Undo: 2 settings (Detail filter scale, Invert red (X axis))",
                 "Redo: 2 settings (Detail filter scale, Invert red (X axis))"},
        StepCase{"Nothing", [](Settings&) {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepWords, AResetNamesItselfBothWays) {
    Settings changed;
    changed.generator.bumpStrength = 7;
    changed.generator.kernel = Kernel::Medium;
    changed.maps.ao.radius = 30;
    const Settings defaults;
    EXPECT_EQ(redoNotice(changed, defaults), QStringLiteral("Redo: Reset settings"));
    EXPECT_EQ(undoNotice(defaults, changed), QStringLiteral("Undo: Reset settings"));
}

} // namespace
