// The renderer through an EGL surfaceless context: no X server (this suite runs with the
// offscreen Qt platform and no DISPLAY).
#include "platform/gpu_renderer.h"
#include "slot_fillers.h"
#include "support/gpu_fixtures.h"

#include <gtest/gtest.h>

using namespace veltrane;
using veltrane::test::at;
using veltrane::test::grey8;
using veltrane::test::Px;

namespace {

TEST(GpuEgl, RendersTheNormalProgramWithoutADisplay) {
    GpuRenderer gpu(&makeEglSurfacelessContext);
    ASSERT_TRUE(gpu.ready()) << gpu.error().toStdString();
    EXPECT_TRUE(gpu.describe().startsWith(QLatin1String("EGL surfaceless")))
        << gpu.describe().toStdString();

    const QString key = QStringLiteral("shaders/normal_map.frag");
    auto program = gpu.loadProgram(key, test::shippedSource(key));
    ASSERT_TRUE(program.ok()) << program.error().toStdString();

    // Flat, then a ramp of 17 a texel (1/15) at strength 3.75: tilt 4·3.75/15 = 1, normal
    // (-1, 0, 1)/√2 → 37, 128, 218.
    struct Case {
        int step;
        Px expected;
    };
    for (const Case& c : {Case{0, {128, 128, 255, 255}}, Case{17, {37, 128, 218, 255}}}) {
        ImageRef height = grey8(16, 4, [&](int x, int) { return c.step * x; });
        ShaderInstance shader(*program);
        NormalSlots s;
        s.bumpStrength = 3.75;
        setNormalSlots(shader, s, height, QSizeF(16, 4));
        auto out = gpu.render(shader, QSize(16, 4));
        ASSERT_TRUE(out.ok()) << out.error().toStdString();
        const Px p = at(*out, 7, 2);
        EXPECT_NEAR(p.r, c.expected.r, 1) << "step " << c.step;
        EXPECT_EQ(p.g, c.expected.g);
        EXPECT_NEAR(p.b, c.expected.b, 1);
        EXPECT_EQ(p.a, 255);
    }
}

} // namespace
