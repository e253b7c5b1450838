// How the lit sphere lays the normal map on itself: its right on the sphere's right, its top at
// the north pole, each normal turned into the sphere's own tangent frame (east, north, out). Read
// back through the Qt context at 64 × 64; the reasoning for each case is worked out by hand below.
#include "platform/gl/render_service.h"
#include "programs/slot_fillers.h"
#include "support/gpu_fixtures.h"
#include "support/shared_gpu.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace veltrane;
using veltrane::test::at;
using veltrane::test::Px;
using veltrane::test::rgba8;

namespace {

const QString kLighting = QStringLiteral("shaders/lighting_preview.frag");

// Normals as the normal program writes them: component × 0.5 + 0.5. 218 and 37 are ±0.71: a
// normal leaning 45° one way.
using Lean = std::array<int, 4>;
constexpr Lean kFlat = {128, 128, 255, 255};
constexpr Lean kEast = {218, 128, 218, 255};
constexpr Lean kWest = {37, 128, 218, 255};
constexpr Lean kNorth = {128, 218, 218, 255}; // up the image: green above one half
constexpr Lean kSouth = {128, 37, 218, 255};

// 8 × 8 maps: one lean everywhere, or one on each half of the map.
ImageRef uniform(Lean lean) {
    return rgba8(8, 8, [=](int, int) { return lean; });
}
ImageRef leftRight(Lean left, Lean right) {
    return rgba8(8, 8, [=](int x, int) { return x < 4 ? left : right; });
}
ImageRef topBottom(Lean top, Lean bottom) {
    return rgba8(8, 8, [=](int, int y) { return y < 4 ? top : bottom; });
}

double luma(Px p) {
    return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
}

// The view spans -1..1 across its 64 pixels and the sphere has radius 0.8, so pixel 44 is at
// x = 25/64 = 0.39, half-way out (q = 0.49); 19 mirrors it, and rows count downwards.
constexpr QPoint kCentre(32, 32), kEastSide(44, 32), kWestSide(19, 32), kNorthSide(32, 19),
    kSouthSide(32, 44);

class LitSphere : public test::SharedGpuTest {
protected:
    double lumaAt(const ImageRef& normals, QPointF light, QPoint pixel) {
        ShaderInstance shader(program(kLighting));
        setLightSlots(shader, {light, 32, 0.8}, QSizeF(64, 64));
        shader.setImageSampler(0, normals);
        auto out = gpu().render(shader, QSize(64, 64));
        EXPECT_TRUE(out.ok()) << out.error().toStdString();
        if (!out.ok())
            return -1;
        EXPECT_EQ(at(*out, pixel.x(), pixel.y()).a, 255) << "outside the sphere";
        return luma(at(*out, pixel.x(), pixel.y()));
    }
};

// Each case: a map, a light and a pixel, and whether that pixel comes out brighter or darker than
// with a flat map under the same light (by at least 10 levels).
struct FrameCase {
    const char* name;
    std::function<ImageRef()> map;
    QPointF light;
    QPoint pixel;
    bool brighter;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

// At the centre the frame is the view's: the surface faces the viewer, the light at (0, ±0.9,
// 1.2) comes from L = (0, ±0.91, 0.41), and a flat normal catches n·L = 0.41. A normal leaning
// north gives 0.71·(±0.91) + 0.71·0.41: 0.93 with the light above, nothing below.
//
// Half-way out the light in front, (0, 0, 1.2), comes from across the sphere: on the east side the
// surface normal is N = (0.49, 0, 0.87), the point P = 0.8·N, and L = (-0.62, 0, 0.79); flat,
// n·L = 0.37. Leaning further out (east there) the normal turns to (0.97, 0, 0.26), n·L < 0: dark;
// leaning in (west), (-0.26, 0, 0.97), n·L = 0.92: bright. North and south likewise. A map laid
// the wrong way round, or a tangent frame turned the wrong way, swaps bright and dark.
const FrameCase kFrameCases[] = {
    {"NorthLeanAtTheCentreLitFromAbove", [] { return uniform(kNorth); }, {0, 0.9}, kCentre, true},
    {"NorthLeanAtTheCentreLitFromBelow", [] { return uniform(kNorth); }, {0, -0.9}, kCentre, false},
    {"EastLeanAtTheCentreLitFromTheRight", [] { return uniform(kEast); }, {0.9, 0}, kCentre, true},
    {"EastLeanAtTheCentreLitFromTheLeft", [] { return uniform(kEast); }, {-0.9, 0}, kCentre, false},
    {"OutwardOnTheEastSide", [] { return leftRight(kWest, kEast); }, {0, 0}, kEastSide, false},
    {"OutwardOnTheWestSide", [] { return leftRight(kWest, kEast); }, {0, 0}, kWestSide, false},
    {"InwardOnTheEastSide", [] { return leftRight(kEast, kWest); }, {0, 0}, kEastSide, true},
    {"InwardOnTheWestSide", [] { return leftRight(kEast, kWest); }, {0, 0}, kWestSide, true},
    {"OutwardOnTheNorthSide", [] { return topBottom(kNorth, kSouth); }, {0, 0}, kNorthSide, false},
    {"OutwardOnTheSouthSide", [] { return topBottom(kNorth, kSouth); }, {0, 0}, kSouthSide, false},
    {"InwardOnTheNorthSide", [] { return topBottom(kSouth, kNorth); }, {0, 0}, kNorthSide, true},
    {"InwardOnTheSouthSide", [] { return topBottom(kSouth, kNorth); }, {0, 0}, kSouthSide, true},
};

class SphereFrame : public LitSphere, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SphereFrame, TurnsTheMapsNormalsWithTheSurface) {
    const FrameCase& c = GetParam();
    const double flat = lumaAt(uniform(kFlat), c.light, c.pixel);
    const double mapped = lumaAt(c.map(), c.light, c.pixel);
    if (c.brighter)
        EXPECT_GT(mapped, flat + 10);
    else
        EXPECT_LT(mapped, flat - 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, SphereFrame, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The east tangent lies in the surface: half-way out east it points into the screen as much as
// the surface there slopes away, T = (0.87, 0, -0.49). A normal leaning 45° west of the surface's
// own is then n = 0.71·(N - T) = (-0.26, 0, 0.97), and with the light low on the right, (1.3, 0,
// 1.2), L = (0.87, 0, 0.49): n·L = 0.25, lit. A tangent taken flat across the view, (1, 0, 0),
// would give n = (-0.5, 0, 0.87) and n·L = -0.01: as dark as with the light on the far left, where
// the surface itself faces away from it (N·L = -0.23) and only the ambient light is left.
TEST_F(LitSphere, TheTangentFollowsTheSlopeOfTheSurface) {
    const ImageRef westOfTheSurface = uniform(kWest);
    const double lit = lumaAt(westOfTheSurface, {1.3, 0}, kEastSide);
    const double unlit = lumaAt(westOfTheSurface, {-1.3, 0}, kEastSide);
    EXPECT_GT(lit, unlit + 20);
}

} // namespace
