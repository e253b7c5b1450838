// The material view shaded with the surface maps: the material program read back on small
// fixtures (expected bytes worked out by hand in the comments), the ORM preview it is given
// through the window with a stand-in GPU, and the switch clicked in the real window with its GL
// renderer.
#include "export/map_export.h"
#include "notice_host.h"
#include "painters/material_shader_painter.h"
#include "programs/slot_fillers.h"
#include "stage/framed_canvas.h"
#include "stage/tab_button.h"
#include "stage/tab_strip.h"
#include "stage/view_canvas.h"
#include "support/gpu_fixtures.h"
#include "support/shared_gpu.h"
#include "support/studio_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace veltrane;
using veltrane::test::at;
using veltrane::test::grey8;
using veltrane::test::Px;
using veltrane::test::rgba8;

namespace {

const QString kMaterial = QStringLiteral("shaders/material_preview.frag");

ImageRef uniform(int w, int h, std::array<int, 4> rgba) {
    return rgba8(w, h, [=](int, int) { return rgba; });
}
ImageRef flatNormals(int w = 5, int h = 5) {
    return uniform(w, h, {128, 128, 255, 255});
}
// An ORM image of one occlusion and roughness byte everywhere.
ImageRef orm(int occlusion, int roughness, int w = 3, int h = 3) {
    return uniform(w, h, {occlusion, roughness, 0, 255});
}

bool sameBytes(const ImageRef& a, const ImageRef& b) {
    return a && b && a->pixels() == b->pixels();
}

class MaterialShading : public test::SharedGpuTest {
protected:
    // The material program over `size` pixels; surfaceMaps null: the maps off.
    ImageRef material(const ImageRef& base, const ImageRef& normals, const LightSlots& light,
                      const ImageRef& surfaceMaps, QSize size = {33, 33}) {
        ShaderInstance shader(program(kMaterial));
        setLightSlots(shader, light, QSizeF(size));
        shader.setImageSampler(0, base);
        shader.setImageSampler(1, normals);
        setSurfaceShadingSlots(shader, surfaceMaps, normals);
        auto out = gpu().render(shader, size);
        EXPECT_TRUE(out.ok()) << out.error().toStdString();
        return out.ok() ? *out : nullptr;
    }
};

// The centre pixel of a 33-pixel view over flat normals, P = 0:
//   Grey 100 (linear 0.1275), no highlight, light (0, 0, 1.2): falloff 1.6 / 1.504 = 1.0638, so
//     linear red 0.1275 × (0.10 + 1.0638) = 0.1484 → 107. Occlusion o multiplies both terms:
//     o = 128/255 gives 0.0745 → 78, o = 64/255 gives 0.0372 → 57.
//   Black, light (0, 0, 1.2), shininess 32, specular 0.5: the highlight alone, n·h = 0.99998 →
//     186 (red). Occlusion 128/255 halves it too: 0.2509 → 136. Roughness 128/255 leaves gloss
//     g = 0.498: exponent 32·g = 15.94, the term 0.5·g²·0.99998^15.94 = 0.1240 → 99.
//   Black, light (2.5, 0, 1.2), specular 0.8, far down the highlight's flank: n·h = 0.8485,
//     0.8 × 0.8485^32 = 0.00416 → 21; at roughness 128/255, 0.8·g²·0.8485^15.94 = 0.01446 → 37:
//     the wider highlight reaches further. Roughness 255 leaves none at all: 0.
TEST_F(MaterialShading, OcclusionAndRoughnessShadeAsWorkedOutByHand) {
    const ImageRef grey = uniform(3, 3, {100, 100, 100, 255});
    const ImageRef black = uniform(3, 3, {0, 0, 0, 255});
    const struct {
        const char* what;
        ImageRef base;
        LightSlots light;
        int occlusion, roughness;
        Px expected;
    } cases[] = {
        {"open", grey, {{0, 0}, 32, 0}, 255, 0, {107, 106, 104, 255}},
        {"half occluded", grey, {{0, 0}, 32, 0}, 128, 0, {78, 77, 76, 255}},
        {"quarter open", grey, {{0, 0}, 32, 0}, 64, 0, {57, 57, 56, 255}},
        {"smooth peak", black, {{0, 0}, 32, 0.5}, 255, 0, {186, 183, 179, 255}},
        {"occluded peak", black, {{0, 0}, 32, 0.5}, 128, 0, {136, 134, 131, 255}},
        {"rough peak", black, {{0, 0}, 32, 0.5}, 255, 128, {99, 97, 95, 255}},
        {"smooth flank", black, {{2.5, 0}, 32, 0.8}, 255, 0, {21, 21, 20, 255}},
        {"rough flank", black, {{2.5, 0}, 32, 0.8}, 255, 128, {37, 37, 36, 255}},
        {"fully rough", black, {{2.5, 0}, 32, 0.8}, 255, 255, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        ImageRef out = material(c.base, flatNormals(), c.light, orm(c.occlusion, c.roughness));
        ASSERT_TRUE(out) << c.what;
        const Px p = at(out, 16, 16);
        EXPECT_NEAR(p.r, c.expected.r, 1) << c.what;
        EXPECT_NEAR(p.g, c.expected.g, 1) << c.what;
        EXPECT_NEAR(p.b, c.expected.b, 1) << c.what;
        EXPECT_EQ(p.a, 255) << c.what;
    }
}

// Off, the program reads nothing from sampler 2, whatever is bound there; on, an ORM image that is
// fully open and smooth everywhere (of any size, so also between its texels) shades exactly as
// off: the same bytes on a view of varied base, normals and light.
TEST_F(MaterialShading, WithoutMapsOrWithNeutralOnesTheBytesAreThoseOfTheLightAlone) {
    const ImageRef base = rgba8(23, 17, [](int x, int y) {
        return std::array<int, 4>{(x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, 90, 255};
    });
    const ImageRef height = grey8(19, 13, [](int x, int y) { return (x * x * 7 + y * 31) % 256; });
    ShaderInstance normal(program(QStringLiteral("shaders/normal_map.frag")));
    setNormalSlots(normal, NormalSlots{}, height, QSizeF(19, 13));
    auto normals = gpu().render(normal, QSize(19, 13));
    ASSERT_TRUE(normals.ok()) << normals.error().toStdString();
    const QSize view(61, 47);
    for (const LightSlots& light : {LightSlots{{0.9, 0}, 32, 0.8}, LightSlots{{-0.4, 0.7}, 8, 2},
                                    LightSlots{{0.1, -1.3}, 128, 1.1}}) {
        SCOPED_TRACE(light.light.x());
        const ImageRef off = material(base, *normals, light, nullptr, view);
        ASSERT_TRUE(off);
        EXPECT_TRUE(sameBytes(material(base, *normals, light, orm(255, 0, 1, 1), view), off));
        EXPECT_TRUE(sameBytes(material(base, *normals, light, orm(255, 0, 5, 3), view), off));
        // Off with a dark, rough image on sampler 2 all the same.
        ShaderInstance shader(program(kMaterial));
        setLightSlots(shader, light, QSizeF(view));
        shader.setImageSampler(0, base);
        shader.setImageSampler(1, *normals);
        shader.setImageSampler(2, orm(40, 200));
        shader.setFloat(7, 0);
        auto ignored = gpu().render(shader, view);
        ASSERT_TRUE(ignored.ok());
        EXPECT_TRUE(sameBytes(*ignored, off));
        // The comparison can fail: a map one step from neutral changes the bytes.
        EXPECT_FALSE(sameBytes(material(base, *normals, light, orm(254, 0), view), off));
    }
}

// The ORM program's own map of a pit (the surface maps' fixture: a field of 200 with a 3×3 pit of
// 0, occlusion radius 4, strength 1) has occlusion 75 at the pit's centre and 255 at the corners.
// On a grey-100 base under the light at (0, 0, 1.2), no highlight, the centre's 107 becomes
// 0.1484 × 75/255 = 0.0437 → 61; the open corners keep their bytes.
TEST_F(MaterialShading, APitOfTheOrmMapDarkensTheMaterialAndTheOpenFieldStays) {
    const ImageRef pit = grey8(
        9, 9, [](int x, int y) { return std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1 ? 0 : 200; });
    Settings settings;
    settings.maps.ao = {4, 1};
    auto maps =
        renderMapFromHeight(gpu(), program(QStringLiteral("shaders/orm_map.frag")), MapId::Orm,
                            settings, pit, RenderFormat::Rgba8, kRasterSizeLimit);
    ASSERT_TRUE(maps.ok()) << maps.error().toStdString();
    ASSERT_NEAR(at(*maps, 4, 4).r, 75, 1);
    const ImageRef grey = uniform(9, 9, {100, 100, 100, 255});
    const LightSlots light{{0, 0}, 32, 0};
    const ImageRef off = material(grey, flatNormals(9, 9), light, nullptr, {9, 9});
    const ImageRef on = material(grey, flatNormals(9, 9), light, *maps, {9, 9});
    ASSERT_TRUE(off && on);
    EXPECT_NEAR(at(off, 4, 4).r, 107, 1);
    EXPECT_NEAR(at(on, 4, 4).r, 61, 1);
    for (QPoint corner : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8)})
        EXPECT_EQ(at(on, corner.x(), corner.y()), at(off, corner.x(), corner.y()));
}

// ---------------------------------------------------------------- the window, stand-in GPU

class MaterialMaps : public test::StudioFixture {
protected:
    const MaterialPreviewPainter* painter() const {
        return dynamic_cast<const MaterialPreviewPainter*>(
            screen->framedCanvas()->canvas()->painter().get());
    }
    SwitchRow* mapsSwitch() const { return switchRow(QStringLiteral("Use surface maps")); }
    // A click on the switch where the sidebar shows it.
    void clickSwitch() {
        auto* scroll = test::need<QScrollArea>(screen, QStringLiteral("SidebarScroll"));
        scroll->ensureWidgetVisible(mapsSwitch());
        refresh();
        QTest::mouseClick(mapsSwitch()->toggle(), Qt::LeftButton);
        refresh();
    }
    void clickTab(Tab tab) {
        QTest::mouseClick(screen->tabs()->button(int(tab)), Qt::LeftButton);
        refresh();
    }
    std::vector<const test::FakeGpu::Call*> ormRenders() const {
        std::vector<const test::FakeGpu::Call*> out;
        for (const auto& call : gpu->calls)
            if (call.key == QLatin1String("shaders/orm_map.frag"))
                out.push_back(&call);
        return out;
    }
    const test::FakeGpu::Call* lastMaterialRender() const {
        for (auto it = gpu->calls.rbegin(); it != gpu->calls.rend(); ++it)
            if (it->key == kMaterial)
                return &*it;
        return nullptr;
    }
    bool shadedWithMaps() {
        return test::waitUntil([&] {
            return painter() && painter()->surfaceMaps &&
                   painter()->surfaceMaps == fields().ormPreview;
        });
    }
};

TEST_F(MaterialMaps, TheSwitchShadesTheMaterialViewWithAnOrmPreviewOfThePlane) {
    clickTab(Tab::Material);
    ASSERT_TRUE(test::waitUntil([&] { return painter() != nullptr; }));
    EXPECT_TRUE(mapsSwitch()->isVisibleTo(screen.get()));
    EXPECT_EQ(mapsSwitch()->subtitle(), "Shade with occlusion and roughness");
    EXPECT_FALSE(fields().heightPlane); // nothing is made while the switch is off
    EXPECT_TRUE(ormRenders().empty());
    ASSERT_TRUE(test::waitUntil([&] { return lastMaterialRender() != nullptr; }));
    EXPECT_EQ(lastMaterialRender()->floats.at(7), 0.0f);

    clickSwitch();
    EXPECT_TRUE(fields().lighting.useSurfaceMaps);
    ASSERT_TRUE(shadedWithMaps());
    // One render, from the plane, at the normal preview's size, with the maps' settings.
    ASSERT_EQ(ormRenders().size(), 1u);
    const test::FakeGpu::Call& made = *ormRenders()[0];
    EXPECT_EQ(made.pixels, fields().normalPreview->size());
    EXPECT_EQ(made.pixels, QSize(768, 768)); // the 1024² brick, fitted
    EXPECT_EQ(made.samplers.at(0), fields().heightPlane);
    EXPECT_EQ(made.floats.at(3), 24.0f); // the occlusion radius
    EXPECT_EQ(made.floats.at(6), 0.5f);  // the base roughness
    ASSERT_TRUE(test::waitUntil([&] {
        const test::FakeGpu::Call* drawn = lastMaterialRender();
        return drawn && drawn->floats.at(7) == 1.0f && drawn->samplers.at(2) == fields().ormPreview;
    }));

    // The sphere is not shaded by it: the switch is not shown there.
    clickTab(Tab::Sphere);
    EXPECT_FALSE(mapsSwitch()->isVisibleTo(screen.get()));
    clickTab(Tab::Material);
    EXPECT_TRUE(mapsSwitch()->isVisibleTo(screen.get()));

    // One step to undo and redo; nothing is rendered again for the same plane and settings.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(fields().lighting.useSurfaceMaps);
    ASSERT_TRUE(test::waitUntil([&] { return painter() && !painter()->surfaceMaps; }));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(fields().lighting.useSurfaceMaps);
    ASSERT_TRUE(shadedWithMaps());
    EXPECT_EQ(ormRenders().size(), 1u);
}

// A maps setting changed on the Maps tab renders the preview again once the material view shows;
// a new image drops the old image's preview at once and renders its own.
TEST_F(MaterialMaps, ASettingOrANewImageRendersThePreviewAgain) {
    clickTab(Tab::Material);
    clickSwitch();
    ASSERT_TRUE(shadedWithMaps());
    clickTab(Tab::Maps);
    slider(QStringLiteral("Occlusion strength"))->slider()->setValue(10); // 0 + 10 steps of 0.1
    refresh();
    EXPECT_EQ(ormRenders().size(), 1u); // the Maps view draws its maps itself
    clickTab(Tab::Material);
    ASSERT_TRUE(test::waitUntil([&] { return ormRenders().size() == 2u; }));
    EXPECT_EQ(ormRenders().back()->floats.at(4), 1.0f);
    ASSERT_TRUE(shadedWithMaps());

    const ImageRef brickPlane = fields().heightPlane;
    QTest::mouseClick(test::need<QPushButton>(screen, QStringLiteral("MinifigButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return fields().imageName == QStringLiteral("Minifig front") && !fields().busy; }));
    ASSERT_TRUE(test::waitUntil([&] { return ormRenders().size() == 3u; }));
    EXPECT_NE(ormRenders().back()->samplers.at(0), brickPlane);
    EXPECT_EQ(ormRenders().back()->pixels, QSize(768, 576));
    ASSERT_TRUE(shadedWithMaps());
}

// A render that fails says so once and is not tried again for the same plane and settings, while
// the light turns and the view is rebuilt every frame.
TEST_F(MaterialMaps, AFailedPreviewIsReportedOnceAndNotRetried) {
    clickTab(Tab::Material);
    ASSERT_TRUE(test::waitUntil([&] { return painter() != nullptr; }));
    gpu->failRenders = true;
    clickSwitch();
    ASSERT_TRUE(test::waitUntil([&] {
        QLabel* notice = screen->notices().current();
        return notice && notice->text() == "Could not build the surface maps of the material "
                                           "preview: GL_OUT_OF_MEMORY";
    }));
    for (double t : {0.1, 0.2, 0.3, 0.4})
        screen->state().onLightTick(t);
    refresh();
    EXPECT_EQ(ormRenders().size(), 1u);
    EXPECT_FALSE(fields().ormPreview);
    ASSERT_TRUE(painter());
    EXPECT_FALSE(painter()->surfaceMaps); // lit as with the switch off
}

// ---------------------------------------------------------------- the real window and GL

// The click changes what the material view shows: darker where the brick's mortar lies deep, and
// back to the very same pixels when clicked off.
TEST(MaterialMapsWindow, TheSwitchChangesTheLitViewAndBackExactly) {
    test::ensureStudioTheme();
    MainScreen screen(makeDefaultPlatform());
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    MainScreenState& state = screen.state();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const StudioFields& f = state.fields();
            return f.shadersReady() && f.imageName == QStringLiteral("Brick height") && !f.busy;
        },
        30000));
    if (QVariantAnimation* anim = state.animController())
        anim->pause();
    QTest::mouseClick(screen.tabs()->button(int(Tab::Material)), Qt::LeftButton);
    ViewCanvas* canvas = screen.framedCanvas()->canvas();
    const auto litPainter = [&] {
        return dynamic_cast<const MaterialPreviewPainter*>(canvas->painter().get());
    };
    ASSERT_TRUE(test::waitUntil([&] { return litPainter() != nullptr; }, 30000));
    test::settle(30);
    const QImage before = canvas->grab().toImage();

    auto* toggle = test::need<ToggleSwitch>(screen, QStringLiteral("Switch:Use surface maps"));
    auto* scroll = test::need<QScrollArea>(screen, QStringLiteral("SidebarScroll"));
    scroll->ensureWidgetVisible(toggle);
    test::settle(10);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return litPainter() && litPainter()->surfaceMaps && state.fields().ormPreview; },
        30000));
    test::settle(30);
    const QImage shaded = canvas->grab().toImage();
    ASSERT_EQ(shaded.size(), before.size());
    double sumBefore = 0, sumShaded = 0;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = shaded.pixel(x, y);
            sumBefore += qGray(a);
            sumShaded += qGray(b);
            changed += a != b;
        }
    EXPECT_GT(changed, before.width() * before.height() / 4);
    // Occlusion darkens, and the estimated roughness dulls the highlight more than it widens it.
    EXPECT_LT(sumShaded, sumBefore * 0.95);

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return litPainter() && !litPainter()->surfaceMaps; }));
    test::settle(30);
    EXPECT_EQ(canvas->grab().toImage(), before);
}

} // namespace
