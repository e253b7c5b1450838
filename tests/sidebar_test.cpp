#include "presets.h"
#include "support/studio_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

class Sidebar : public test::StudioFixture {
protected:
    QStringList panelTitles() const {
        QStringList titles;
        for (Panel* p : screen->visiblePanels())
            titles << p->title();
        return titles;
    }
    QString summary() const {
        return screen->findChild<QLabel*>(QStringLiteral("ExportSummary"))->text();
    }
};

TEST_F(Sidebar, PanelsFollowTheTab) {
    const QStringList common = {"Source", "Quick presets", "Photo → normal"};
    const struct {
        int tab;
        QStringList rest;
    } cases[] = {{0, {"Height & detail", "Export"}},
                 {1, {"Height & detail", "Lighting preview", "Export"}},
                 {2, {"Height & detail", "Lighting preview", "Export"}},
                 {3, {"Displacement / height", "Export"}}};
    for (const auto& c : cases) {
        selectTab(c.tab);
        EXPECT_EQ(panelTitles(), common + c.rest) << "tab " << c.tab;
    }
    selectTab(1);
    EXPECT_EQ(switchRow("Auto-rotate light")->subtitle(), "Or drag the preview to aim it");
    EXPECT_EQ(slider("Shininess")->text(), "Shininess: 32");
    EXPECT_EQ(slider("Specular intensity")->text(), "Specular intensity: 0.80");
    selectTab(2);
    EXPECT_EQ(switchRow("Auto-rotate light")->subtitle(), "Or drag the sphere to aim it");
    selectTab(3);
    EXPECT_EQ(slider("Depth exponent")->text(), "Depth exponent: 1.00");
    EXPECT_EQ(slider("Contrast boost")->text(), "Contrast boost: 1.00");
}

TEST_F(Sidebar, DefaultsReadAsTheStudioStarts) {
    EXPECT_EQ(slider("Bump strength")->text(), "Bump strength: 2.5");
    EXPECT_EQ(summary(), "OpenGL · 3×3 kernel · 16-bit");
    EXPECT_TRUE(chip("Fine 3×3")->selected());
    EXPECT_FALSE(chip("Medium 5×5")->selected());
    EXPECT_FALSE(chip("Soft 7×7")->selected());
    EXPECT_FALSE(slider("Detail radius")->isVisibleTo(screen.get())); // photo prep is off
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("SourceInfo"))->text(),
              "Brick height · 1024 × 1024");
    EXPECT_EQ(screen->findChild<QComboBox*>(QStringLiteral("HeightSource"))->currentText(),
              "Luminance");
}

TEST_F(Sidebar, PhotoPrepOnShowsItsControlsAndTheSummarySaysSo) {
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(screen->state().fields().photoPrepEnabled);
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

TEST_F(Sidebar, TheGreenSwitchNamesTheConvention) {
    QTest::mouseClick(switchRow("Invert green (Y axis)")->toggle(), Qt::LeftButton);
    refresh();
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
    EXPECT_EQ(screen->state().fields().bumpStrength, 0.5);
    strength->slider()->setValue(95);
    refresh();
    EXPECT_EQ(screen->state().fields().bumpStrength, 10.0);
    EXPECT_EQ(strength->text(), "Bump strength: 10.0");
    EXPECT_NEAR(strength->stepValue(20), 2.5, 1e-12);
    screen->state().setState([](StudioFields& f) {
        f.shininess = 32.5;
        f.specularIntensity = 0.125;
    });
    selectTab(1);
    EXPECT_EQ(slider("Shininess")->text(), "Shininess: 33");
    EXPECT_EQ(slider("Specular intensity")->text(), "Specular intensity: 0.13");
}

// Which follow-up each control starts, read off the debounce timers.
TEST_F(Sidebar, GeneratorChangesGoToPhotoPrepOrThePreview) {
    selectTab(1);
    test::waitUntil([&] { return !screen->state().fields().buildingNormals; });
    auto changeAll = [&] {
        slider("Bump strength")->slider()->setValue(30);
        QTest::mouseClick(chip("Soft 7×7"), Qt::LeftButton);
        QTest::mouseClick(switchRow("Seamless tiling")->toggle(), Qt::LeftButton);
        auto* source = screen->findChild<QComboBox*>(QStringLiteral("HeightSource"));
        source->setCurrentIndex(1);
        Q_EMIT source->activated(1);
    };
    changeAll();
    EXPECT_TRUE(screen->state().normalPreviewTimerPending());
    EXPECT_FALSE(screen->state().photoPrepTimerPending());
    EXPECT_EQ(screen->state().fields().heightSource, 1);
    EXPECT_EQ(screen->state().fields().filterScale, 3.0);
    timers->advance(120);
    EXPECT_FALSE(screen->state().normalPreviewTimerPending());

    screen->state().setState([](StudioFields& f) { f.photoPrepEnabled = true; });
    refresh();
    changeAll();
    EXPECT_TRUE(screen->state().photoPrepTimerPending());
    EXPECT_FALSE(screen->state().normalPreviewTimerPending());
}

TEST_F(Sidebar, LightingAndHeightControlsScheduleNothing) {
    const int before = timers->started();
    selectTab(1);
    slider("Shininess")->slider()->setValue(60);
    slider("Specular intensity")->slider()->setValue(10);
    QTest::mouseClick(switchRow("Auto-rotate light")->toggle(), Qt::LeftButton);
    selectTab(3);
    slider("Depth exponent")->slider()->setValue(10);
    slider("Contrast boost")->slider()->setValue(10);
    QTest::mouseClick(switchRow("Invert height map")->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(timers->started(), before);
    EXPECT_EQ(screen->state().fields().shininess, 68.0);
    EXPECT_FALSE(screen->state().fields().autoRotateLight);
    EXPECT_TRUE(screen->state().fields().invertHeightMap);
}

TEST_F(Sidebar, PresetChipsApplyButNeverLookSelected) {
    QTest::mouseClick(chip("Deep Surface"), Qt::LeftButton);
    refresh();
    EXPECT_EQ(screen->state().fields().bumpStrength, 5.0);
    EXPECT_TRUE(chip("Medium 5×5")->selected());
    EXPECT_FALSE(chip("Deep Surface")->selected());
    QTest::mouseClick(chip("DirectX / Unreal"), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(screen->state().fields().invertGreen);
    EXPECT_FALSE(chip("DirectX / Unreal")->selected());
    screen->state().setState([](StudioFields& f) { f.photoPrepEnabled = true; });
    refresh();
    QTest::mouseClick(chip("Soft surface"), Qt::LeftButton);
    refresh();
    EXPECT_EQ(screen->state().fields().detailRadius, 14.0);
    EXPECT_FALSE(chip("Soft surface")->selected());
}

TEST(Presets, QuickPresetsSetExactlyTheirSixFields) {
    Platform p;
    auto timers = std::make_shared<test::FakeTimerService>();
    p.timers = timers;
    for (const QuickPreset& preset : kQuickPresets) {
        MainScreenState s(p);
        s.setState([](StudioFields& f) {
            f.photoPrepEnabled = true;
            f.heightSource = 3;
            f.detailRadius = 20;
            f.shininess = 64;
            f.activeTab = 2;
            f.depthExponent = 2;
        });
        s.applyPreset(QString::fromUtf8(preset.name));
        const StudioFields& f = s.fields();
        EXPECT_EQ(f.bumpStrength, preset.bumpStrength) << preset.name;
        EXPECT_EQ(f.invertRed, preset.invertRed);
        EXPECT_EQ(f.invertGreen, preset.invertGreen);
        EXPECT_EQ(f.heightSource, 0);
        EXPECT_EQ(f.filterScale, preset.filterScale);
        EXPECT_EQ(f.seamless, preset.seamless);
        // Everything else is left alone; with photo prep on the change goes to photo prep.
        EXPECT_TRUE(f.photoPrepEnabled);
        EXPECT_EQ(f.detailRadius, 20.0);
        EXPECT_EQ(f.shininess, 64.0);
        EXPECT_EQ(f.activeTab, 2);
        EXPECT_EQ(f.depthExponent, 2.0);
        EXPECT_TRUE(s.photoPrepTimerPending());
        EXPECT_FALSE(s.normalPreviewTimerPending());
    }
}

TEST(Presets, TablesHoldTheStudioValues) {
    const struct {
        const char* name;
        double strength;
        bool green;
        double scale;
        bool seamless;
    } quick[] = {{"Default", 2.5, false, 1, false},
                 {"DirectX", 2.5, true, 1, false},
                 {"Fine Detail", 4.5, false, 1, false},
                 {"Deep Surface", 5.0, false, 2, false},
                 {"Seamless Tiled", 3.0, false, 1, true}};
    ASSERT_EQ(std::size(quick), kQuickPresets.size());
    for (size_t i = 0; i < kQuickPresets.size(); ++i) {
        EXPECT_STREQ(kQuickPresets[i].name, quick[i].name);
        EXPECT_EQ(kQuickPresets[i].bumpStrength, quick[i].strength);
        EXPECT_EQ(kQuickPresets[i].invertGreen, quick[i].green);
        EXPECT_FALSE(kQuickPresets[i].invertRed);
        EXPECT_EQ(kQuickPresets[i].heightSource, 0);
        EXPECT_EQ(kQuickPresets[i].filterScale, quick[i].scale);
        EXPECT_EQ(kQuickPresets[i].seamless, quick[i].seamless);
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
        EXPECT_EQ(kPhotoPresets[i].detailRadius, photo[i].radius);
        EXPECT_EQ(kPhotoPresets[i].detailAmount, photo[i].amount);
        EXPECT_EQ(kPhotoPresets[i].smoothing, photo[i].smoothing);
        EXPECT_EQ(kPhotoPresets[i].photoContrast, photo[i].contrast);
        EXPECT_FALSE(kPhotoPresets[i].photoInvert);
    }
}

TEST(Presets, APhotoPresetSwitchesPhotoPrepOnAndTwoClicksGiveOneRun) {
    Platform p;
    auto timers = std::make_shared<test::FakeTimerService>();
    p.timers = timers;
    MainScreenState s(p);
    s.applyPhotoPreset("Printed detail");
    timers->advance(100);
    s.applyPhotoPreset("Raw luminance");
    EXPECT_TRUE(s.fields().photoPrepEnabled);
    EXPECT_EQ(s.fields().detailAmount, 0.0);
    EXPECT_EQ(timers->pendingCount(), 1);
    s.applyPreset("no such preset"); // names match exactly; unknown ones change nothing
    EXPECT_EQ(s.fields().bumpStrength, 2.5);
}

} // namespace
