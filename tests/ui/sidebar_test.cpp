/*
 * Drives the studio's sidebar through clicks, keys, slider positions and direct state changes,
 * then reads the effect back from three places: the texts and visibility of the widgets, the
 * fields of the screen's state, and the debounce timers. Those timers are fake and are moved on by
 * hand with advance(), so a pending follow-up can be examined before it runs. The expected
 * defaults, ranges, subtitles and preset values are mostly written out as literals, so a changed
 * table shows up as a failure. The preset tests at the end need no widgets and work on a
 * MainScreenState built on a bare Platform.
 */
#include "settings/presets.h"
#include "settings/settings_table.h"
#include "support/studio_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace veltrane;

namespace {

// Adds to the studio fixture two readers for what the sidebar shows as a whole, its panel titles
// and its export summary; single controls are fetched by label through the fixture's own helpers.
class Sidebar : public test::StudioFixture {
protected:
    // Keeps the order in which visiblePanels() gives the panels, so a comparison with this list
    // fails on a wrong order as well as on a panel too many or too few.
    QStringList panelTitles() const {
        QStringList titles;
        for (Panel* p : screen->visiblePanels())
            titles << p->title();
        return titles;
    }
    // Looks the label up on each call, so a test can call it before and after a change without
    // holding a pointer to the widget.
    QString summary() const {
        return test::need<QLabel>(screen, QStringLiteral("ExportSummary"))->text();
    }
};

// Each tab must show the three common panels first and its own after them. For Tab::Height the
// full list is Source, Quick presets, Photo → normal, Displacement / height, Export.
TEST_F(Sidebar, PanelsFollowTheTab) {
    const QStringList common = {"Source", "Quick presets", "Photo → normal"};
    const struct {
        Tab tab;
        QStringList rest;
    } cases[] = {{Tab::Normal, {"Height & detail", "Export"}},
                 {Tab::Material, {"Height & detail", "Lighting preview", "Export"}},
                 {Tab::Sphere, {"Height & detail", "Lighting preview", "Export"}},
                 {Tab::Height, {"Displacement / height", "Export"}}};
    for (const auto& c : cases) {
        selectTab(c.tab);
        EXPECT_EQ(panelTitles(), common + c.rest) << "tab " << int(c.tab);
    }
    selectTab(Tab::Material);
    // One switch serves both lit tabs under the same title, and only its subtitle follows the tab:
    // "preview" on Material here, "sphere" on Sphere below.
    EXPECT_EQ(switchRow("Auto-rotate light")->subtitle(), "Or drag the preview to aim it");
    EXPECT_EQ(slider("Shininess")->text(), "Shininess: 32");
    EXPECT_EQ(slider("Specular intensity")->text(), "Specular intensity: 0.80");
    selectTab(Tab::Sphere);
    EXPECT_EQ(switchRow("Auto-rotate light")->subtitle(), "Or drag the sphere to aim it");
    selectTab(Tab::Height);
    EXPECT_EQ(slider("Depth exponent")->text(), "Depth exponent: 1.00");
    EXPECT_EQ(slider("Contrast boost")->text(), "Contrast boost: 1.00");
}

TEST_F(Sidebar, DefaultsReadAsTheStudioStarts) {
    EXPECT_EQ(slider("Bump strength")->text(), "Bump strength: 2.5");
    EXPECT_EQ(summary(), "OpenGL · 3×3 kernel · 16-bit");
    EXPECT_TRUE(chip("Fine 3×3")->selected());
    EXPECT_FALSE(chip("Medium 5×5")->selected());
    EXPECT_FALSE(chip("Soft 7×7")->selected());
    // isVisibleTo() asks whether the row would show if the screen itself were shown, so the answer
    // depends on the rows and panels between them and not on the state of the window.
    EXPECT_FALSE(slider("Detail radius")->isVisibleTo(screen.get())); // photo prep is off
    EXPECT_EQ(test::need<QLabel>(screen, QStringLiteral("SourceInfo"))->text(),
              "Brick height · 1024 × 1024");
    EXPECT_EQ(test::need<QComboBox>(screen, QStringLiteral("HeightSource"))->currentText(),
              "Luminance");
}

TEST_F(Sidebar, PhotoPrepOnShowsItsControlsAndTheSummarySaysSo) {
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(screen->state().fields().photoPrep.enabled);
    for (const char* c : {"Printed detail", "Soft surface", "Raw luminance"})
        EXPECT_TRUE(chip(c)->isVisibleTo(screen.get())) << c;
    EXPECT_EQ(slider("Detail radius")->text(), "Detail radius: 6");
    EXPECT_EQ(slider("Detail amount")->text(), "Detail amount: 0.80");
    EXPECT_EQ(slider("Smoothing")->text(), "Smoothing: 0.10");
    EXPECT_EQ(slider("Contrast")->text(), "Contrast: 1.10");
    EXPECT_TRUE(switchRow("Invert height")->isVisibleTo(screen.get()));
    EXPECT_EQ(summary(), "OpenGL · 3×3 kernel · photo prep · 16-bit");
    EXPECT_TRUE(screen->state().photoPrepTimerPending()); // the filter runs 260 ms later
}

// The settings table makes the controls: every row has its slider or switch, at the row's
// default, and a real drag to the slider's end or a click on the switch reaches the field.
TEST_F(Sidebar, EveryTableRowHasItsControl) {
    // Photo prep is switched on in the state before the loops, because its rows are hidden while
    // it is off.
    screen->state().setState([](StudioFields& f) { f.photoPrep.enabled = true; });
    // The tab that shows the row's panel: clicks reach only what is on screen.
    const auto showGroup = [&](SettingGroup group) {
        // Height-view rows have their panel on the Height tab alone and surface map rows on Maps.
        // The remaining groups fall to Material, which carries both the Height & detail and the
        // Lighting preview panels.
        selectTab(group == SettingGroup::HeightView ? Tab::Height
                  : isSurfaceMapGroup(group)        ? Tab::Maps
                                                    : Tab::Material);
    };
    // The text is checked before the slider is moved, and each row moves only its own field, so
    // later rows are still at their defaults when their turn comes.
    for (const NumberSetting& row : numberSettings()) {
        showGroup(row.group);
        SliderRow* s = slider(QString::fromUtf8(row.label));
        EXPECT_EQ(s->text(),
                  QStringLiteral("%1: %2").arg(QString::fromUtf8(row.label),
                                               settingValueText(row.defaultValue(), row.decimals)));
        // Slider positions are whole steps from 0 to row.steps, not values. Bump strength, for
        // example, runs from 0.5 to 10.0 in tenths, which makes 95 steps.
        EXPECT_EQ(s->slider()->maximum(), row.steps) << row.key;
        s->slider()->setValue(row.steps);
        // The field is read straight after setValue() with no refresh between, so the change must
        // reach the state at once. The comparison is exact: the last step has to give row.max
        // itself, without a rounding remainder.
        EXPECT_EQ(row.value(screen->state().fields()), row.max) << row.key;
    }
    for (const SwitchSetting& row : switchSettings()) {
        // The row is recognised by its address, not its key, so photoPrepSwitch() has to return a
        // reference into the same table that switchSettings() walks; a copy would never match and
        // the switch would be clicked.
        if (&row == &photoPrepSwitch())
            continue; // turning it off would hide the photo prep rows
        showGroup(row.group);
        SwitchRow* sw = switchRow(QString::fromUtf8(row.label));
        EXPECT_EQ(row.value(screen->state().fields()), row.defaultValue()) << row.key;
        // One click per switch, left in its new position. The default is checked before it, so a
        // switch that already started wrong is told apart from one that does not react.
        QTest::mouseClick(sw->toggle(), Qt::LeftButton);
        EXPECT_EQ(row.value(screen->state().fields()), !row.defaultValue()) << row.key;
    }
}

// What a fresh studio's sliders read, and what they read at their ends and one step up from the
// start, reached with the keys: the defaults, ranges, steps and decimals as documented, written
// out here rather than read from the table that makes the sliders.
TEST_F(Sidebar, EverySliderReadsItsDocumentedDefaultRangeAndStep) {
    // The values are the texts shown after the label, so they fix the number of decimals too:
    // "2.0" and "2.00" are different results. The column oneStepUp counts from the minimum, not
    // from the default.
    const struct {
        Tab tab;
        const char* label;
        const char* atDefault;
        const char* atMinimum;
        const char* oneStepUp;
        const char* atMaximum;
    } rows[] = {
        {Tab::Normal, "Bump strength", "2.5", "0.5", "0.6", "10.0"},
        {Tab::Normal, "Detail radius", "6", "1", "2", "32"},
        {Tab::Normal, "Detail amount", "0.80", "0.00", "0.05", "1.00"},
        {Tab::Normal, "Smoothing", "0.10", "0.00", "0.05", "1.00"},
        {Tab::Normal, "Contrast", "1.10", "0.50", "0.55", "3.00"},
        {Tab::Material, "Shininess", "32", "8", "9", "128"},
        {Tab::Material, "Specular intensity", "0.80", "0.00", "0.05", "2.00"},
        {Tab::Height, "Depth exponent", "1.00", "0.20", "0.25", "3.00"},
        {Tab::Height, "Contrast boost", "1.00", "0.50", "0.55", "2.50"},
        {Tab::Maps, "Occlusion radius", "24", "1", "2", "64"},
        {Tab::Maps, "Occlusion strength", "2.0", "0.0", "0.1", "4.0"},
        {Tab::Maps, "Curvature radius", "4", "1", "2", "32"},
        {Tab::Maps, "Curvature strength", "6.0", "0.0", "0.5", "20.0"},
        {Tab::Maps, "Roughness radius", "3", "1", "2", "32"},
        {Tab::Maps, "Base roughness", "0.50", "0.00", "0.05", "1.00"},
        {Tab::Maps, "Roughness range", "0.40", "0.00", "0.05", "1.00"},
        {Tab::Maps, "Metallic", "0.00", "0.00", "0.05", "1.00"},
    };
    // Detail radius, Detail amount, Smoothing and Contrast are shown only with photo prep on. The
    // ASSERT below ends the test here if the click did not take, before those rows fail one by
    // one.
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    ASSERT_TRUE(fields().photoPrep.enabled);
    for (const auto& r : rows) {
        const QString label = QString::fromUtf8(r.label);
        SCOPED_TRACE(r.label);
        selectTab(r.tab);
        SliderRow* row = slider(label);
        ASSERT_TRUE(row->isVisibleTo(screen.get()));
        const auto reads = [&](const char* value) { return label + QStringLiteral(": ") + value; };
        // Read before any key is pressed, since the keys below leave the slider at its maximum.
        EXPECT_EQ(row->text(), reads(r.atDefault));
        StudioSlider* thumb = row->slider();
        thumb->setFocus();
        // The order of the keys matters: Home goes to the minimum, Right then gives one step above
        // it, and End goes to the maximum. For Bump strength the texts run 2.5 at the start, then
        // 0.5, 0.6 and 10.0.
        for (const auto& [key, value] :
             {std::pair{Qt::Key_Home, r.atMinimum}, std::pair{Qt::Key_Right, r.oneStepUp},
              std::pair{Qt::Key_End, r.atMaximum}}) {
            QTest::keyClick(thumb, key);
            refresh();
            EXPECT_EQ(row->text(), reads(value)) << "after key " << key;
        }
    }
}

// Every switch of a fresh studio, on the tab that shows it: only the light turns by itself.
TEST_F(Sidebar, EverySwitchStartsAsDocumented) {
    const struct {
        Tab tab;
        const char* title;
        const char* subtitle;
        bool on;
    } rows[] = {
        {Tab::Normal, "Enable photo prep", "Remove broad lighting from colour images", false},
        {Tab::Normal, "Invert red (X axis)", "Flip the horizontal gradient", false},
        {Tab::Normal, "Invert green (Y axis)", "OpenGL standard (Y+)", false},
        {Tab::Normal, "Seamless tiling", "Wrap edge gradients infinitely", false},
        {Tab::Material, "Use surface maps", "Shade with occlusion and roughness", false},
        {Tab::Material, "Auto-rotate light", "Or drag the preview to aim it", true},
        {Tab::Height, "Invert height map", "Swap peaks and valleys", false},
        {Tab::Maps, "Invert roughness", "Detail makes it smoother", false},
        {Tab::Normal, "Keep transparency", "Maps keep the source's alpha", true},
    };
    // Nothing is clicked inside the loop, so each switch is read as the studio starts it. Two rows
    // expect it on: Auto-rotate light and Keep transparency.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        selectTab(r.tab);
        SwitchRow* row = switchRow(QString::fromUtf8(r.title));
        ASSERT_TRUE(row->isVisibleTo(screen.get()));
        EXPECT_EQ(row->subtitle(), QString::fromUtf8(r.subtitle));
        EXPECT_EQ(row->toggle()->isChecked(), r.on);
    }
    // Photo prep's own switch shows once photo prep is on.
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_FALSE(switchRow("Invert height")->toggle()->isChecked());
    EXPECT_EQ(switchRow("Invert height")->subtitle(), "Swap peaks and valleys");
}

// The title stays the same in both positions, which is why the switch can still be found by it
// after the click; the subtitle and the first part of the export summary change together.
TEST_F(Sidebar, TheGreenSwitchNamesTheConvention) {
    QTest::mouseClick(switchRow("Invert green (Y axis)")->toggle(), Qt::LeftButton);
    refresh();
    // The character before the closing bracket is the minus sign U+2212; an ordinary hyphen would
    // not compare equal.
    EXPECT_EQ(switchRow("Invert green (Y axis)")->subtitle(), "DirectX standard (Y\u2212)");
    EXPECT_EQ(summary(), "DirectX · 3×3 kernel · 16-bit");
    QTest::mouseClick(switchRow("Invert green (Y axis)")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(switchRow("Invert green (Y axis)")->subtitle(), "OpenGL standard (Y+)");
}

TEST_F(Sidebar, SlidersGiveStepValuesAndTheirTextsRoundHalfAway) {
    SliderRow* strength = slider("Bump strength");
    strength->slider()->setValue(0);
    refresh();
    EXPECT_EQ(screen->state().fields().generator.bumpStrength, 0.5);
    // Position 95 is the last step: 0.5 + 95 × 0.1 = 10.0, compared exactly. An inner step such as
    // 20, giving 0.5 + 20 × 0.1 = 2.5, is allowed a tiny rounding error below.
    strength->slider()->setValue(95);
    refresh();
    EXPECT_EQ(screen->state().fields().generator.bumpStrength, 10.0);
    EXPECT_EQ(strength->text(), "Bump strength: 10.0");
    EXPECT_NEAR(strength->stepValue(20), 2.5, 1e-12);
    // Both values lie between slider steps, so they are set in the state directly. 32.5 and 0.125
    // are held exactly in binary and are true ties: rounding half to even would give 32 and 0.12,
    // where the texts must read 33 and 0.13.
    screen->state().setState([](StudioFields& f) {
        f.lighting.shininess = 32.5;
        f.lighting.specularIntensity = 0.125;
    });
    selectTab(Tab::Material);
    EXPECT_EQ(slider("Shininess")->text(), "Shininess: 33");
    EXPECT_EQ(slider("Specular intensity")->text(), "Specular intensity: 0.13");
}

// Which follow-up each control starts, read off the debounce timers.
TEST_F(Sidebar, GeneratorChangesGoToPhotoPrepOrThePreview) {
    selectTab(Tab::Material);
    test::waitUntil([&] { return !screen->state().fields().buildingNormals; });
    // Changes one control of each kind: slider, chip, switch and list. The second call finds the
    // slider already at 30 and the chip already chosen, but the seamless switch flips on each
    // call, so there is a real change both times.
    auto changeAll = [&] {
        slider("Bump strength")->slider()->setValue(30);
        QTest::mouseClick(chip("Soft 7×7"), Qt::LeftButton);
        QTest::mouseClick(switchRow("Seamless tiling")->toggle(), Qt::LeftButton);
        auto* source = test::need<QComboBox>(screen, QStringLiteral("HeightSource"));
        source->setCurrentIndex(1);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the signal is sent by hand to stand for that choice. Index 1 is
        // the red channel, as checked below.
        Q_EMIT source->activated(1);
    };
    changeAll();
    EXPECT_TRUE(screen->state().normalPreviewTimerPending());
    EXPECT_FALSE(screen->state().photoPrepTimerPending());
    EXPECT_EQ(screen->state().fields().generator.heightSource, Channel::Red);
    EXPECT_EQ(screen->state().fields().generator.kernel, Kernel::Soft);
    // 120 ms is the whole delay of the preview, so the timer has fired after this and the second
    // half starts with none pending.
    timers->advance(120);
    EXPECT_FALSE(screen->state().normalPreviewTimerPending());

    screen->state().setState([](StudioFields& f) { f.photoPrep.enabled = true; });
    refresh();
    changeAll();
    EXPECT_TRUE(screen->state().photoPrepTimerPending());
    EXPECT_FALSE(screen->state().normalPreviewTimerPending());
}

// Each control on its own, with photo prep off and on: the work its change starts, read off the
// debounce timers right after that one change, and when that work runs (the preview 120 ms after
// the change, photo prep 260 ms after it).
TEST_F(Sidebar, EachControlStartsItsOwnFollowUp) {
    using F = FollowUp;
    const auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); };
    const auto key = [](QWidget* w, Qt::Key k) {
        w->setFocus();
        QTest::keyClick(w, k);
    };
    auto* source = test::need<QComboBox>(screen, QStringLiteral("HeightSource"));
    // Each case holds a change and the action that undoes it, because all cases share one screen
    // and the next must find the defaults again. A switch is undone by a second click, Right by
    // Left, Down by Up, and the Medium chip by clicking Fine, the default kernel. Enable photo
    // prep expects the photo prep follow-up in both passes, so switching it off starts that work
    // just as switching it on does.
    const struct {
        const char* name;
        Tab tab;
        std::function<void()> change, back;
        std::optional<F> photoPrepOff; // nothing: the control shows only with photo prep on
        F photoPrepOn;
    } cases[] = {
        {"Invert red (X axis)", Tab::Material,
         [&] { click(switchRow("Invert red (X axis)")->toggle()); },
         [&] { click(switchRow("Invert red (X axis)")->toggle()); }, F::NormalPreview,
         F::PhotoPrep},
        {"Invert green (Y axis)", Tab::Material,
         [&] { click(switchRow("Invert green (Y axis)")->toggle()); },
         [&] { click(switchRow("Invert green (Y axis)")->toggle()); }, F::NormalPreview,
         F::PhotoPrep},
        {"Seamless tiling", Tab::Material, [&] { click(switchRow("Seamless tiling")->toggle()); },
         [&] { click(switchRow("Seamless tiling")->toggle()); }, F::NormalPreview, F::PhotoPrep},
        {"Bump strength", Tab::Material,
         [&] { key(slider("Bump strength")->slider(), Qt::Key_Right); },
         [&] { key(slider("Bump strength")->slider(), Qt::Key_Left); }, F::NormalPreview,
         F::PhotoPrep},
        {"Medium 5×5", Tab::Material, [&] { click(chip("Medium 5×5")); },
         [&] { click(chip("Fine 3×3")); }, F::NormalPreview, F::PhotoPrep},
        {"Height source", Tab::Material, [&] { key(source, Qt::Key_Down); },
         [&] { key(source, Qt::Key_Up); }, F::NormalPreview, F::PhotoPrep},
        {"Enable photo prep", Tab::Material,
         [&] { click(switchRow("Enable photo prep")->toggle()); },
         [&] { click(switchRow("Enable photo prep")->toggle()); }, F::PhotoPrep, F::PhotoPrep},
        {"Invert height", Tab::Material, [&] { click(switchRow("Invert height")->toggle()); },
         [&] { click(switchRow("Invert height")->toggle()); }, std::nullopt, F::PhotoPrep},
        {"Auto-rotate light", Tab::Material,
         [&] { click(switchRow("Auto-rotate light")->toggle()); },
         [&] { click(switchRow("Auto-rotate light")->toggle()); }, F::None, F::None},
        {"Use surface maps", Tab::Material, [&] { click(switchRow("Use surface maps")->toggle()); },
         [&] { click(switchRow("Use surface maps")->toggle()); }, F::None, F::None},
        {"Invert height map", Tab::Height, [&] { click(switchRow("Invert height map")->toggle()); },
         [&] { click(switchRow("Invert height map")->toggle()); }, F::None, F::None},
        {"Invert roughness", Tab::Maps, [&] { click(switchRow("Invert roughness")->toggle()); },
         [&] { click(switchRow("Invert roughness")->toggle()); }, F::None, F::None},
    };
    // Runs what is pending and waits for it: the next change starts from nothing.
    const auto drain = [&] {
        // 1000 ms is longer than both delays, 120 and 260. Time has to be advanced before the
        // wait, since the wait alone would not make a fake timer fire.
        timers->advance(1000);
        ASSERT_TRUE(test::waitUntil([&] {
            return !fields().busy && !fields().buildingNormals &&
                   !screen->state().photoPrepTimerPending() &&
                   !screen->state().normalPreviewTimerPending();
        }));
        refresh();
    };
    // Takes only the Settings part of the fields, so the active tab and the busy flags play no
    // part in the comparison at the end.
    const Settings defaults = fields();
    // The pass with photo prep off comes first, because the second pass switches it on and leaves
    // it on.
    for (bool photoPrep : {false, true}) {
        if (photoPrep) {
            click(switchRow("Enable photo prep")->toggle());
            refresh();
            ASSERT_TRUE(fields().photoPrep.enabled);
        }
        for (const auto& c : cases) {
            const std::optional<F> expected = photoPrep ? c.photoPrepOn : c.photoPrepOff;
            if (!expected)
                continue;
            SCOPED_TRACE(std::string(c.name) + (photoPrep ? ", photo prep on" : ""));
            // The tab is chosen before drain(), so that anything the tab change starts has run out
            // before the timers are counted and the settings are copied.
            selectTab(c.tab);
            drain();
            const int started = timers->started();
            // The light turns by itself on the lit views: its place is no change of the case's.
            const auto settingsNow = [&] {
                Settings now = fields();
                now.lighting.lightPosition = {};
                return now;
            };
            const Settings before = settingsNow();
            c.change();
            refresh();
            // Without this check, a click that missed its control would pass in the cases that
            // expect no follow-up.
            ASSERT_FALSE(settingsNow() == before) << "nothing changed";
            // Both flags are taken before time is advanced; prep also chooses which timer is
            // followed below.
            const bool prep = screen->state().photoPrepTimerPending();
            const bool preview = screen->state().normalPreviewTimerPending();
            EXPECT_EQ(prep, *expected == F::PhotoPrep);
            EXPECT_EQ(preview, *expected == F::NormalPreview);
            if (*expected == F::None) {
                // Comparing the count of starts also catches a timer that was started and stopped
                // again, which the two pending flags would not show.
                EXPECT_EQ(timers->started(), started);
            } else {
                // Exactly one start: a control that set off both kinds of work, or the same one
                // twice, fails here.
                EXPECT_EQ(timers->started(), started + 1);
                // Debounced by the documented delay, not run at once and not later.
                timers->advance(*expected == F::PhotoPrep ? 259 : 119);
                // One millisecond short of the delay, 259 of 260 or 119 of 120, the work must
                // still be waiting; the single millisecond after it must set it off.
                EXPECT_TRUE(prep ? screen->state().photoPrepTimerPending()
                                 : screen->state().normalPreviewTimerPending());
                timers->advance(1);
                // Neither timer may be left, so a photo prep run that has just fired must not have
                // scheduled a preview in its place.
                EXPECT_FALSE(screen->state().photoPrepTimerPending() ||
                             screen->state().normalPreviewTimerPending());
            }
            // The change is allowed to finish before it is undone, and the undoing, which starts
            // work of its own, is allowed to finish before the next case.
            drain();
            c.back();
            refresh();
            drain();
        }
    }
    // Photo prep is expected on because the second pass began by enabling it, and its own case
    // switched it off and on again. The light's position is cleared on both sides, as it moves
    // while the test runs.
    Settings expected = defaults;
    expected.photoPrep.enabled = true;
    expected.lighting.lightPosition = {};
    Settings now = fields();
    now.lighting.lightPosition = {};
    EXPECT_EQ(now, expected) << "each case undid its change";
}

TEST_F(Sidebar, LightingAndHeightControlsScheduleNothing) {
    // Counted before the first tab change, so the moves to Material and Height are held to the
    // same rule as the controls: no timer may start.
    const int before = timers->started();
    selectTab(Tab::Material);
    slider("Shininess")->slider()->setValue(60);
    slider("Specular intensity")->slider()->setValue(10);
    QTest::mouseClick(switchRow("Auto-rotate light")->toggle(), Qt::LeftButton);
    selectTab(Tab::Height);
    slider("Depth exponent")->slider()->setValue(10);
    slider("Contrast boost")->slider()->setValue(10);
    QTest::mouseClick(switchRow("Invert height map")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(timers->started(), before);
    // Shininess starts at 8 and goes up by 1 a step, so position 60 gives 68.
    EXPECT_EQ(screen->state().fields().lighting.shininess, 68.0);
    EXPECT_FALSE(screen->state().fields().lighting.autoRotate);
    EXPECT_TRUE(screen->state().fields().heightView.invert);
}

// A preset chip is an action, not a state. Deep Surface sets strength 5.0 and the 5×5 kernel, so
// the kernel's chip becomes selected while the preset's own chip does not.
TEST_F(Sidebar, PresetChipsApplyButNeverLookSelected) {
    QTest::mouseClick(chip("Deep Surface"), Qt::LeftButton);
    refresh();
    EXPECT_EQ(screen->state().fields().generator.bumpStrength, 5.0);
    EXPECT_TRUE(chip("Medium 5×5")->selected());
    EXPECT_FALSE(chip("Deep Surface")->selected());
    // The chip's label is longer than the preset's name, which is plain "DirectX" in the table
    // checked below.
    QTest::mouseClick(chip("DirectX / Unreal"), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(screen->state().fields().generator.invertGreen);
    EXPECT_FALSE(chip("DirectX / Unreal")->selected());
    // The photo preset chips are shown only with photo prep on, so it is enabled before Soft
    // surface can be clicked.
    screen->state().setState([](StudioFields& f) { f.photoPrep.enabled = true; });
    refresh();
    QTest::mouseClick(chip("Soft surface"), Qt::LeftButton);
    refresh();
    EXPECT_EQ(screen->state().fields().photoPrep.detailRadius, 14.0);
    EXPECT_FALSE(chip("Soft surface")->selected());
}

TEST(Presets, QuickPresetsSetExactlyTheirSixFields) {
    Platform p;
    auto timers = std::make_shared<test::FakeTimerService>();
    p.timers = timers;
    for (const QuickPreset& preset : kQuickPresets) {
        // A new state for each preset, so values set by one cannot make the next one pass.
        MainScreenState s(p);
        // Starts from values away from the defaults. Blue must be replaced by Luminance, since the
        // height source is one of the six fields, while the detail radius, shininess, tab and
        // depth exponent must come through untouched.
        s.setState([](StudioFields& f) {
            f.photoPrep.enabled = true;
            f.generator.heightSource = Channel::Blue;
            f.photoPrep.detailRadius = 20;
            f.lighting.shininess = 64;
            f.activeTab = Tab::Sphere;
            f.heightView.depthExponent = 2;
        });
        s.applyPreset(QString::fromUtf8(preset.name));
        const StudioFields& f = s.fields();
        EXPECT_EQ(f.generator.bumpStrength, preset.generator.bumpStrength) << preset.name;
        EXPECT_EQ(f.generator.invertRed, preset.generator.invertRed);
        EXPECT_EQ(f.generator.invertGreen, preset.generator.invertGreen);
        EXPECT_EQ(f.generator.heightSource, Channel::Luminance);
        EXPECT_EQ(f.generator.kernel, preset.generator.kernel);
        EXPECT_EQ(f.generator.seamless, preset.generator.seamless);
        // Everything else is left alone; with photo prep on the change goes to photo prep.
        EXPECT_TRUE(f.photoPrep.enabled);
        EXPECT_EQ(f.photoPrep.detailRadius, 20.0);
        EXPECT_EQ(f.lighting.shininess, 64.0);
        EXPECT_EQ(f.activeTab, Tab::Sphere);
        EXPECT_EQ(f.heightView.depthExponent, 2.0);
        EXPECT_TRUE(s.photoPrepTimerPending());
        EXPECT_FALSE(s.normalPreviewTimerPending());
    }
}

TEST(Presets, TablesHoldTheStudioValues) {
    const struct {
        const char* name;
        double strength;
        bool green;
        Kernel kernel;
        bool seamless;
    } quick[] = {{"Default", 2.5, false, Kernel::Fine, false},
                 {"DirectX", 2.5, true, Kernel::Fine, false},
                 {"Fine Detail", 4.5, false, Kernel::Fine, false},
                 {"Deep Surface", 5.0, false, Kernel::Medium, false},
                 {"Seamless Tiled", 3.0, false, Kernel::Fine, true}};
    // The sizes are compared first and fatally, so the loop cannot run past the end of either
    // list, and a preset added to the table has to be added here too.
    ASSERT_EQ(std::size(quick), kQuickPresets.size());
    for (size_t i = 0; i < kQuickPresets.size(); ++i) {
        EXPECT_STREQ(kQuickPresets[i].name, quick[i].name);
        const GeneratorSettings& g = kQuickPresets[i].generator;
        EXPECT_EQ(g.bumpStrength, quick[i].strength);
        EXPECT_EQ(g.invertGreen, quick[i].green);
        // Red inversion and the height source are the same in every quick preset, so they are
        // checked here and have no column in the list above.
        EXPECT_FALSE(g.invertRed);
        EXPECT_EQ(g.heightSource, Channel::Luminance);
        EXPECT_EQ(g.kernel, quick[i].kernel);
        EXPECT_EQ(g.seamless, quick[i].seamless);
    }
    const struct {
        const char* name;
        double radius, amount, smoothing, contrast;
    } photo[] = {{"Printed detail", 6, 0.85, 0.05, 1.05},
                 {"Soft surface", 14, 0.5, 0.4, 1.15},
                 {"Raw luminance", 1, 0, 0, 1}};
    ASSERT_EQ(std::size(photo), kPhotoPresets.size());
    for (size_t i = 0; i < kPhotoPresets.size(); ++i) {
        EXPECT_STREQ(kPhotoPresets[i].name, photo[i].name);
        const PhotoPrepSettings& p = kPhotoPresets[i].photoPrep;
        // Every photo preset carries enabled = true, which is how applying one also switches photo
        // prep on.
        EXPECT_TRUE(p.enabled);
        EXPECT_EQ(p.detailRadius, photo[i].radius);
        EXPECT_EQ(p.detailAmount, photo[i].amount);
        EXPECT_EQ(p.smoothing, photo[i].smoothing);
        EXPECT_EQ(p.contrast, photo[i].contrast);
        EXPECT_FALSE(p.invert);
    }
}

TEST(Presets, APhotoPresetSwitchesPhotoPrepOnAndTwoClicksGiveOneRun) {
    Platform p;
    auto timers = std::make_shared<test::FakeTimerService>();
    p.timers = timers;
    MainScreenState s(p);
    s.applyPhotoPreset("Printed detail");
    // 100 ms is well inside photo prep's 260 ms delay, so the first run is still waiting when the
    // second preset arrives.
    timers->advance(100);
    s.applyPhotoPreset("Raw luminance");
    EXPECT_TRUE(s.fields().photoPrep.enabled);
    // Printed detail sets the amount to 0.85 and Raw luminance to 0, so zero shows that the later
    // click won; the single pending timer shows that the two clicks share one run.
    EXPECT_EQ(s.fields().photoPrep.detailAmount, 0.0);
    EXPECT_EQ(timers->pendingCount(), 1);
    s.applyPreset("no such preset"); // names match exactly; unknown ones change nothing
    EXPECT_EQ(s.fields().generator.bumpStrength, 2.5);
}

} // namespace
