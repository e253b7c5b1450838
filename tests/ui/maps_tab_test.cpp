// The Maps tab through the real window: the tab click, the map chips, the sliders reaching the
// live view, the height plane picked once per image and channel, and the shown map's export.
#include "maps/height_plane.h"
#include "painters/surface_map_painter.h"
#include "settings/presets.h"
#include "settings/settings_table.h"
#include "sidebar/switch_row.h"
#include "sidebar/toggle_switch.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/tab_button.h"
#include "stage/tab_strip.h"
#include "stage/view_canvas.h"
#include "support/fake_dialogs.h"
#include "support/files.h"
#include "support/studio_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace veltrane;

namespace {

class MapsTab : public test::StudioFixture {
protected:
    void adjustPlatform(Platform& p) override { p.dialogs = dialogs; }

    const StudioFields& f() const { return screen->state().fields(); }
    // The painter of the canvas as a surface map painter, or null.
    const SurfaceMapPainter* shownPainter() const {
        return dynamic_cast<const SurfaceMapPainter*>(
            screen->framedCanvas()->canvas()->painter().get());
    }
    void clickMapsTab() {
        QTest::mouseClick(screen->tabs()->button(int(Tab::Maps)), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return shownPainter() != nullptr; }));
        refresh();
    }
    // The last render of the fake GPU with the program of `map`.
    const test::FakeGpu::Call* lastRenderOf(MapId map) const {
        const QString key = QLatin1String(mapRow(map).programKey);
        for (auto it = gpu->calls.rbegin(); it != gpu->calls.rend(); ++it)
            if (it->key == key)
                return &*it;
        return nullptr;
    }

    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
};

TEST_F(MapsTab, TheTabShowsTheChosenMapLiveWithItsPanel) {
    EXPECT_FALSE(f().heightPlane); // nothing is picked before the Maps view is asked for
    clickMapsTab();
    EXPECT_EQ(f().activeTab, Tab::Maps);
    ASSERT_TRUE(f().heightPlane);
    // The plane is the picked luminance of the brick image, at its size.
    EXPECT_EQ(f().heightPlane->size(), f().heightImage->size());
    EXPECT_EQ(planeHeight(f().heightPlane, 5, 7),
              planeHeight(heightPlane(f().heightImage, 0), 5, 7));
    EXPECT_TRUE(chip("Occlusion")->selected());
    EXPECT_EQ(shownPainter()->map, MapId::Ao);
    ASSERT_NE(lastRenderOf(MapId::Ao), nullptr);
    EXPECT_EQ(lastRenderOf(MapId::Ao)->samplers[0], f().heightPlane);

    const struct {
        const char* chip;
        MapId map;
        const char* title; // as the badge ends
    } chips[] = {{"Curvature", MapId::Curvature, "curvature"},
                 {"Roughness", MapId::Roughness, "roughness"},
                 {"ORM", MapId::Orm, "ORM"},
                 {"Occlusion", MapId::Ao, "ambient occlusion"}};
    const ImageRef plane = f().heightPlane;
    for (const auto& c : chips) {
        QTest::mouseClick(chip(c.chip), Qt::LeftButton);
        refresh();
        EXPECT_EQ(f().shownMap, c.map) << c.chip;
        EXPECT_TRUE(chip(c.chip)->selected()) << c.chip;
        ASSERT_NE(shownPainter(), nullptr);
        EXPECT_EQ(shownPainter()->map, c.map) << c.chip;
        EXPECT_NE(lastRenderOf(c.map), nullptr) << c.chip;
    }
    EXPECT_EQ(f().heightPlane, plane); // one pick serves every map
    // The badge names the map, whole, for every map chosen.
    for (const auto& c : chips) {
        QTest::mouseClick(chip(c.chip), Qt::LeftButton);
        refresh();
        auto* badge = test::need<PillLabel>(screen, QStringLiteral("RenderBadge"));
        EXPECT_EQ(badge->displayedText(), badge->text()) << c.chip;
        EXPECT_TRUE(badge->text().endsWith(QLatin1String(c.title))) << c.chip;
    }
    EXPECT_TRUE(
        test::need<QWidget>(screen, QStringLiteral("ExportSurfaceMap"))->isVisibleTo(screen.get()));
}

// A drag of a map's slider reaches the program's slots on the next paint.
TEST_F(MapsTab, ASliderChangeRedrawsTheMapWithTheNewValue) {
    clickMapsTab();
    SliderRow* radius = slider(QStringLiteral("Occlusion radius"));
    EXPECT_EQ(radius->text(), "Occlusion radius: 24");
    radius->slider()->setValue(7); // 1 + 7 steps of 1
    refresh();
    EXPECT_EQ(f().maps.ao.radius, 8);
    ASSERT_TRUE(test::waitUntil([&] {
        const test::FakeGpu::Call* call = lastRenderOf(MapId::Ao);
        return call && call->floats[3] == 8.0f;
    }));
    QTest::mouseClick(switchRow(QStringLiteral("Invert roughness"))->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(f().maps.roughness.invert);
}

// A look chip sets the occlusion, curvature and roughness maps at once, keeps metallic, redraws
// the shown map, and is one step to undo and redo.
TEST_F(MapsTab, ALookChipSetsTheMapsAtOnceAsOneUndoStep) {
    clickMapsTab();
    SliderRow* metallic = slider(QStringLiteral("Metallic"));
    metallic->slider()->setValue(10);                                  // 0.5
    slider(QStringLiteral("Occlusion radius"))->slider()->setValue(3); // 4: the first look moves it
    refresh();
    ASSERT_EQ(f().maps.orm.metallic, 0.5);
    ASSERT_EQ(f().maps.ao.radius, 4);
    const SurfaceMapSettings before = f().maps;
    const SurfaceMapSettings defaults{};
    ASSERT_GE(kMapsPresets.size(), 3u);
    for (std::size_t i = 0; i < kMapsPresets.size(); ++i) {
        const MapsPreset& p = kMapsPresets[i];
        SCOPED_TRACE(p.name);
        Chip* look = chip(QString::fromUtf8(p.name));
        EXPECT_FALSE(look->toolTip().isEmpty());
        // Looks differ from each other and, but for the first, from the starting values.
        if (i > 0) {
            EXPECT_FALSE(p.ao == defaults.ao && p.curvature == defaults.curvature &&
                         p.roughness == defaults.roughness);
            EXPECT_FALSE(p.ao == kMapsPresets[i - 1].ao);
        }
        const SurfaceMapSettings was = f().maps;
        QTest::mouseClick(look, Qt::LeftButton);
        refresh();
        EXPECT_EQ(f().maps.ao, p.ao);
        EXPECT_EQ(f().maps.curvature, p.curvature);
        EXPECT_EQ(f().maps.roughness, p.roughness);
        EXPECT_EQ(f().maps.orm.metallic, 0.5);
        EXPECT_EQ(slider(QStringLiteral("Occlusion radius"))->text(),
                  QStringLiteral("Occlusion radius: %1").arg(p.ao.radius));
        ASSERT_TRUE(test::waitUntil([&] {
            const test::FakeGpu::Call* call = lastRenderOf(MapId::Ao);
            return call && call->floats[3] == float(p.ao.radius);
        }));
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f().maps, was);
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f().maps.ao, p.ao);
    }
    // One step per chip: three undos lead back to where the looks began.
    for (std::size_t i = 0; i < kMapsPresets.size(); ++i)
        press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f().maps, before);
}

// The plane follows the height source: a new channel is picked again, off the interface thread.
TEST_F(MapsTab, ANewChannelPicksTheHeightPlaneAgain) {
    clickMapsTab();
    const ImageRef luminance = f().heightPlane;
    auto* source = test::need<QComboBox>(screen, QStringLiteral("HeightSource"));
    screen->state().setSetting(*findChoiceSetting(QStringLiteral("height-source")),
                               int(Channel::Alpha)); // as the box's activation does
    refresh();
    ASSERT_TRUE(test::waitUntil([&] { return f().heightPlane != luminance; }));
    EXPECT_EQ(f().heightPlaneChannel, Channel::Alpha);
    EXPECT_EQ(planeHeight(f().heightPlane, 3, 3), 65535); // the brick is opaque
    // The view takes the new plane at the next rebuild, which comes after the pick.
    EXPECT_TRUE(test::waitUntil([&] {
        const auto* painter = shownPainter();
        return painter && painter->plane == f().heightPlane;
    }));
    EXPECT_EQ(source->currentText(), "Alpha channel");
}

// The panel's export button saves the shown map under the proposed name.
TEST_F(MapsTab, TheExportButtonSavesTheShownMap) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    dialogs->saveAnswer = std::optional<QString>(path);
    QStringList messages;
    QObject::connect(&screen->state(), &MainScreenState::messageShown,
                     [&](const QString& m) { messages << m; });
    clickMapsTab();
    QTest::mouseClick(chip("Roughness"), Qt::LeftButton);
    refresh();
    QTest::mouseClick(test::need<QPushButton>(screen, QStringLiteral("ExportSurfaceMap")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"Saved out.png"}); // the name the dialog gave
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].suggestedName, "Brick_height_roughness.png");
    EXPECT_TRUE(QFileInfo::exists(path));
    // Drawn at the image's full size by the roughness program.
    const test::FakeGpu::Call* call = lastRenderOf(MapId::Roughness);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->pixels, f().heightImage->size());
}

// The surface maps follow the "Export 16-bit" switch like the normal and height maps: the
// shown map's button and Export all write the bits it says, rendered at those bits.
TEST_F(MapsTab, SurfaceMapExportsWriteTheBitsTheSwitchSays) {
    QTemporaryDir dir;
    const auto bitsOf = [](const QString& file) {
        const QByteArray png = test::readAll(file);
        return png.size() >= 26 && png.startsWith("\x89PNG") ? int(uchar(png[24])) : 0;
    };
    auto* toggle = test::need<ToggleSwitch>(screen, QStringLiteral("Switch:Export 16-bit"));
    auto* row = qobject_cast<SwitchRow*>(toggle->parentWidget());
    ASSERT_TRUE(row);
    auto* scroll = test::need<QScrollArea>(screen, QStringLiteral("SidebarScroll"));
    auto* mapPng = test::need<QPushButton>(screen, QStringLiteral("ExportSurfaceMap"));
    auto* all = test::need<QPushButton>(screen, QStringLiteral("ExportAll"));
    QStringList messages;
    QObject::connect(&screen->state(), &MainScreenState::messageShown,
                     [&](const QString& m) { messages << m; });
    clickMapsTab();
    QTest::mouseClick(chip("Occlusion"), Qt::LeftButton);
    refresh();
    for (const bool sixteen : {false, true, false}) {
        SCOPED_TRACE(sixteen ? "16-bit" : "8-bit");
        if (toggle->isChecked() != sixteen) {
            scroll->ensureWidgetVisible(row);
            refresh();
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            refresh();
        }
        ASSERT_EQ(f().export16Bit, sixteen);
        const RenderFormat format = sixteen ? RenderFormat::Rgba16 : RenderFormat::Rgba8;

        const QString single = dir.filePath(QStringLiteral("single.png"));
        dialogs->saveAnswer = std::optional<QString>(single);
        messages.clear();
        scroll->ensureWidgetVisible(mapPng);
        refresh();
        QTest::mouseClick(mapPng, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList{"Saved single.png"});
        EXPECT_EQ(bitsOf(single), sixteen ? 16 : 8);
        const test::FakeGpu::Call* call = lastRenderOf(MapId::Ao);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->format, format);

        QTemporaryDir folder;
        dialogs->folderAnswer = std::optional<QString>(folder.path());
        dialogs->replaceAnswer = FileDialogs::Replacing::Replace;
        messages.clear();
        gpu->calls.clear();
        scroll->ensureWidgetVisible(all);
        refresh();
        QTest::mouseClick(all, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !messages.isEmpty(); }));
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        EXPECT_EQ(files.size(), 6);
        for (const QString& file : files)
            EXPECT_EQ(bitsOf(QDir(folder.path()).filePath(file)), sixteen ? 16 : 8)
                << file.toStdString();
        std::set<QString> drawn; // the full-size renders of the four surface programs
        for (const auto& c : gpu->calls)
            for (const char* key : {"shaders/ao_map.frag", "shaders/curvature_map.frag",
                                    "shaders/roughness_map.frag", "shaders/orm_map.frag"})
                if (c.key == QLatin1String(key) && c.pixels == f().heightImage->size()) {
                    drawn.insert(c.key);
                    EXPECT_EQ(c.format, format) << c.key.toStdString();
                }
        EXPECT_EQ(drawn.size(), 4u);
    }
}

// Export all writes the six maps into the chosen folder under their proposed names, and asks
// once, naming every file it would replace, before it replaces any.
TEST_F(MapsTab, ExportAllWritesTheSetAndAsksOnceBeforeReplacing) {
    QTemporaryDir dir;
    dialogs->folderAnswer = std::optional<QString>(dir.path());
    QStringList messages;
    QObject::connect(&screen->state(), &MainScreenState::messageShown,
                     [&](const QString& m) { messages << m; });
    auto* button = test::need<QPushButton>(screen, QStringLiteral("ExportAll"));
    const QStringList files = {"Brick_height_normal.png",    "Brick_height_height.png",
                               "Brick_height_ao.png",        "Brick_height_curvature.png",
                               "Brick_height_roughness.png", "Brick_height_orm.png"};
    const auto run = [&] {
        messages.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        test::waitUntil([&] { return !messages.isEmpty() || !dialogs->replaceQuestions.empty(); });
        refresh();
    };
    run();
    EXPECT_EQ(messages.join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Saved 6 maps in %1").arg(QDir(dir.path()).dirName()).toStdString());
    EXPECT_TRUE(dialogs->replaceQuestions.empty());
    for (const QString& file : files)
        EXPECT_FALSE(QImage(QDir(dir.path()).filePath(file)).isNull()) << file.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
    // The four surface maps read one plane, picked once.
    std::set<ImageRef> planes;
    for (const auto& call : gpu->calls)
        if (call.pixels == f().heightImage->size() &&
            call.key.contains(QStringLiteral("_map.frag")) &&
            call.key != QStringLiteral("shaders/normal_map.frag") &&
            call.key != QStringLiteral("shaders/displacement_map.frag"))
            planes.insert(call.samplers[0]);
    EXPECT_EQ(planes.size(), 1u);

    // Again: one question with the six names; cancelled, and nothing is touched.
    const QString normal = QDir(dir.path()).filePath(files[0]);
    QFile::resize(normal, 3);
    dialogs->replaceAnswer = FileDialogs::Replacing::Cancel;
    run();
    ASSERT_EQ(dialogs->replaceQuestions.size(), 1u);
    EXPECT_EQ(dialogs->replaceQuestions[0], files);
    EXPECT_EQ(QFileInfo(normal).size(), 3);
    EXPECT_TRUE(messages.isEmpty());
    // Replace: replaced.
    dialogs->replaceAnswer = FileDialogs::Replacing::Replace;
    dialogs->replaceQuestions.clear();
    run();
    test::waitUntil([&] { return !messages.isEmpty(); });
    EXPECT_EQ(dialogs->replaceQuestions.size(), 1u);
    EXPECT_GT(QFileInfo(normal).size(), 3);
    // A cancelled folder dialog writes nothing and says nothing.
    dialogs->folderAnswer = std::optional<QString>();
    messages.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    refresh();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dialogs->folderRequests.size(), 4);
    // The first dialog starts where the platform likes, each later one in the folder chosen.
    EXPECT_EQ(dialogs->folderStarts, (QStringList{QString(), dir.path(), dir.path(), dir.path()}));
}

// A narrow window wraps the five tabs instead of cutting a label or widening the window.
class NarrowMapsTab : public MapsTab {
protected:
    QSize windowSize() const override { return {960, 600}; }
};

TEST_F(NarrowMapsTab, EveryTabIsWholeAndClickable) {
    ASSERT_EQ(screen->size(), QSize(960, 600));
    QWidget* stage = screen->stage();
    for (int i = 0; i < kTabCount; ++i) {
        TabButton* tab = screen->tabs()->button(i);
        const QRect r(tab->mapTo(stage, QPoint()), tab->size());
        EXPECT_LE(r.right(), stage->width()) << tab->text().toStdString();
        EXPECT_GE(tab->width(), tab->fontMetrics().horizontalAdvance(tab->text()) + 12);
    }
    clickMapsTab();
    EXPECT_EQ(f().activeTab, Tab::Maps);
}

} // namespace
