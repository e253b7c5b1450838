#include "photo_prep/photo_prep.h"
#include "support/photo_prep_reference.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace veltrane;
using veltrane::test::photoPrepPixelsReference;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    int r, g, b, a;
};

struct Pixels {
    int w = 0, h = 0;
    Bytes rgba;
};

Pixels fromList(int w, int h, const std::vector<Rgba>& list) {
    Pixels p{w, h, {}};
    for (const Rgba& c : list)
        p.rgba.insert(p.rgba.end(),
                      {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), std::uint8_t(c.a)});
    return p;
}

Pixels uniform(int w, int h, Rgba c) {
    return fromList(w, h, std::vector<Rgba>(std::size_t(w) * h, c));
}

// Solid rectangles of random colour over noise: hard edges at every scale. Translucent images
// get a random alpha per rectangle (0 and 255 included), colours premultiplied.
Pixels hardEdges(int w, int h, bool translucent, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Pixels p{w, h, Bytes(std::size_t(w) * h * 4)};
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        const int a = translucent ? byte(rng) : 255;
        for (int c = 0; c < 3; ++c)
            p.rgba[i + c] = std::uint8_t(byte(rng) * a / 255);
        p.rgba[i + 3] = std::uint8_t(a);
    }
    const int alphas[] = {0, 255, 128, 37};
    for (int n = 0; n < 24; ++n) {
        const int x0 = byte(rng) % w, y0 = byte(rng) % h;
        const int x1 = std::min(w, x0 + 1 + byte(rng) % std::max(1, w / 2));
        const int y1 = std::min(h, y0 + 1 + byte(rng) % std::max(1, h / 2));
        const int a = translucent ? alphas[n % 4] : 255;
        const Rgba c{byte(rng) * a / 255, byte(rng) * a / 255, byte(rng) * a / 255, a};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* q = &p.rgba[(std::size_t(y) * w + x) * 4];
                q[0] = std::uint8_t(c.r), q[1] = std::uint8_t(c.g), q[2] = std::uint8_t(c.b);
                q[3] = std::uint8_t(c.a);
            }
    }
    return p;
}

Bytes fast(const Pixels& p, const PhotoPrepOptions& o, int threads = 1,
           PhotoPrepKernel kernel = PhotoPrepKernel::Best) {
    Bytes out(p.rgba.size(), 0xAB);
    photoPrepPixels(p.w, p.h, p.rgba.data(), out.data(), o, threads, kernel);
    return out;
}

Bytes reference(const Pixels& p, const PhotoPrepOptions& o) {
    return photoPrepPixelsReference(p.w, p.h, p.rgba.data(), o);
}

Bytes greyBytes(const std::vector<int>& greys) {
    Bytes out;
    for (int g : greys)
        out.insert(out.end(), {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g), 255});
    return out;
}

PhotoPrepOptions defaults(bool wrap = false) {
    PhotoPrepOptions o;
    o.wrap = wrap;
    return o;
}

// No detail, no smoothing, contrast 1: the output is the chosen channel itself.
PhotoPrepOptions identity(std::int64_t channel = 0) {
    PhotoPrepOptions o;
    o.detailAmount = 0;
    o.smoothing = 0;
    o.contrast = 1;
    o.channel = channel;
    return o;
}

// The alpha channel of a clear image through contrast alone.
PhotoPrepOptions clearTone(double contrast) {
    PhotoPrepOptions o = identity(4);
    o.contrast = contrast;
    return o;
}

PhotoPrepOptions with(PhotoPrepOptions o, void (*edit)(PhotoPrepOptions&)) {
    edit(o);
    return o;
}

// ---------------------------------------------------------------------------------------------

TEST(PhotoPrepOptions, DefaultsAreTheStudioDefaults) {
    const PhotoPrepOptions o;
    EXPECT_EQ(o.radius, 6.0);
    EXPECT_EQ(o.detailAmount, 0.8);
    EXPECT_EQ(o.smoothing, 0.1);
    EXPECT_EQ(o.contrast, 1.1);
    EXPECT_FALSE(o.invert);
    EXPECT_EQ(o.channel, 0);
    EXPECT_FALSE(o.wrap);
}

TEST(PhotoPrepOptions, TakenFromTheStudioSettings) {
    Settings f;
    f.photoPrep.detailRadius = 17;
    f.photoPrep.detailAmount = 0.25;
    f.photoPrep.smoothing = 0.75;
    f.photoPrep.contrast = 2.5;
    f.photoPrep.invert = true;
    f.generator.heightSource = Channel::Blue;
    f.generator.seamless = true;
    f.generator.bumpStrength = 9; // not a photo prep setting
    const PhotoPrepOptions o = photoPrepOptionsFrom(f);
    EXPECT_EQ(o.radius, 17.0);
    EXPECT_EQ(o.detailAmount, 0.25);
    EXPECT_EQ(o.smoothing, 0.75);
    EXPECT_EQ(o.contrast, 2.5);
    EXPECT_TRUE(o.invert);
    EXPECT_EQ(o.channel, 3);
    EXPECT_TRUE(o.wrap);
}

struct OffsetCase {
    int r;
    std::vector<PhotoPrepOffset> expected;
};

class PhotoPrepOffsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(PhotoPrepOffsets, AreTheSixteenInOrder) {
    const auto list = photoPrepOffsets(GetParam().r);
    EXPECT_EQ(std::vector<PhotoPrepOffset>(list.begin(), list.end()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Radii, PhotoPrepOffsets,
                         testing::Values(OffsetCase{1,
                                                    {{1, 0},
                                                     {1, 0},
                                                     {1, 1},
                                                     {0, 0},
                                                     {0, 1},
                                                     {0, 1},
                                                     {-1, 1},
                                                     {0, 0},
                                                     {-1, 0},
                                                     {-1, 0},
                                                     {-1, -1},
                                                     {0, 0},
                                                     {0, -1},
                                                     {0, -1},
                                                     {1, -1},
                                                     {0, 0}}},
                                         OffsetCase{6,
                                                    {{6, 0},
                                                     {3, 0},
                                                     {4, 4},
                                                     {2, 2},
                                                     {0, 6},
                                                     {0, 3},
                                                     {-4, 4},
                                                     {-2, 2},
                                                     {-6, 0},
                                                     {-3, 0},
                                                     {-4, -4},
                                                     {-2, -2},
                                                     {0, -6},
                                                     {0, -3},
                                                     {4, -4},
                                                     {2, -2}}},
                                         OffsetCase{32,
                                                    {{32, 0},
                                                     {16, 0},
                                                     {23, 23},
                                                     {11, 11},
                                                     {0, 32},
                                                     {0, 16},
                                                     {-23, 23},
                                                     {-11, 11},
                                                     {-32, 0},
                                                     {-16, 0},
                                                     {-23, -23},
                                                     {-11, -11},
                                                     {0, -32},
                                                     {0, -16},
                                                     {23, -23},
                                                     {11, -11}}}),
                         [](const auto& info) { return "r" + std::to_string(info.param.r); });

struct RadiusCase {
    double requested;
    int used;
};

class PhotoPrepRadius : public testing::TestWithParam<RadiusCase> {};

// The rounded radius, and the filter really behaving as that radius.
TEST_P(PhotoPrepRadius, RoundsHalfAwayAndLimits) {
    const auto [requested, used] = GetParam();
    EXPECT_EQ(photoPrepRadius(requested), used);
    const Pixels image = hardEdges(40, 30, false, 7);
    PhotoPrepOptions asked = defaults(), whole = defaults();
    asked.radius = requested;
    whole.radius = used;
    EXPECT_EQ(fast(image, asked), fast(image, whole));
    EXPECT_EQ(reference(image, asked), reference(image, whole));
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotoPrepRadius,
                         testing::Values(RadiusCase{0.4, 1}, RadiusCase{1.4, 1}, RadiusCase{1.5, 2},
                                         RadiusCase{2.5, 3}, RadiusCase{100, 64},
                                         RadiusCase{64.4, 64}, RadiusCase{63.5, 64},
                                         RadiusCase{0, 1}, RadiusCase{-7.5, 1},
                                         RadiusCase{std::numeric_limits<double>::infinity(), 64},
                                         RadiusCase{std::nan(""), 1}));

// ---------------------------------------------------------------------------------------------
// Worked examples, expected greys computed by hand; each runs through both forms.

struct ExampleCase {
    std::string name;
    Pixels image;
    PhotoPrepOptions options;
    std::vector<int> greys; // one per pixel; a single value means every pixel
};

// Parameter names in failure messages instead of byte dumps.
void PrintTo(const ExampleCase& c, std::ostream* os) {
    *os << c.name;
}

enum class Form { Reference, Fast, FastThreaded, FastPortable };

std::string formSuffix(Form f) {
    switch (f) {
    case Form::Reference:
        return "_Reference";
    case Form::Fast:
        return "_Fast";
    case Form::FastThreaded:
        return "_Threaded";
    case Form::FastPortable:
        return "_Portable";
    }
    return {};
}

class PhotoPrepExamples : public testing::TestWithParam<std::tuple<ExampleCase, Form>> {};

TEST_P(PhotoPrepExamples, GiveTheWorkedOutGreys) {
    const auto& [c, form] = GetParam();
    std::vector<int> greys = c.greys;
    if (greys.size() == 1)
        greys.assign(std::size_t(c.image.w) * c.image.h, greys[0]);
    const Bytes out = form == Form::Reference
                          ? reference(c.image, c.options)
                          : fast(c.image, c.options, form == Form::Fast ? 1 : 4);
    EXPECT_EQ(out, greyBytes(greys));
}

const Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

const std::vector<ExampleCase> kExamples = {
    // Uniform colours: every mean equals its pixel, so only the tone curve acts.
    {"UniformWhite", uniform(5, 4, kWhite), defaults(), {167}},
    {"UniformWhiteWrapped", uniform(5, 4, kWhite), defaults(true), {167}},
    {"UniformBlack", uniform(5, 4, kBlack), defaults(), {88}},
    {"UniformBlackWrapped", uniform(5, 4, kBlack), defaults(true), {88}},
    {"UniformMidGrey", uniform(5, 4, {128, 128, 128, 255}), defaults(), {128}},
    {"InvertActsAfterTheLimit",
     uniform(5, 4, kWhite),
     with(defaults(), [](PhotoPrepOptions& o) { o.invert = true; }),
     {88}},
    {"IdentityIsTheGrey", uniform(3, 3, {77, 77, 77, 255}), identity(), {77}},
    {"IdentityRed", uniform(3, 3, {200, 10, 30, 255}), identity(1), {200}},
    {"IdentityGreen", uniform(3, 3, {200, 10, 30, 255}), identity(2), {10}},
    {"IdentityBlue", uniform(3, 3, {200, 10, 30, 255}), identity(3), {30}},
    {"IdentityAlpha", uniform(3, 3, {50, 20, 10, 90}), identity(4), {90}},
    // A single pixel is every sample of its own mean.
    {"OnePixelWhite", uniform(1, 1, kWhite), defaults(), {167}},
    {"OnePixelWhiteWrapped", uniform(1, 1, kWhite), defaults(true), {167}},
    // Means 4/17 and 13/17 clamped, 8/17 and 9/17 wrapped.
    {"EdgeClamped",
     fromList(2, 1, {kBlack, kWhite}),
     with(defaults(), [](PhotoPrepOptions& o) { o.radius = 1; }),
     {47, 208}},
    {"EdgeWrapped",
     fromList(2, 1, {kBlack, kWhite}),
     with(defaults(true), [](PhotoPrepOptions& o) { o.radius = 1; }),
     {6, 249}},
    // Alpha of an opaque image is 1 everywhere, whatever the colours.
    {"AlphaOfOpaqueImage",
     fromList(3, 2,
              {kWhite,
               kBlack,
               {255, 0, 0, 255},
               {0, 90, 200, 255},
               {10, 20, 30, 255},
               {128, 128, 128, 255}}),
     with(defaults(), [](PhotoPrepOptions& o) { o.channel = 4; }),
     {167}},
    // Half-transparent white, premultiplied: about 0.5 in every colour channel and luminance.
    {"HalfTransparentLuminance", uniform(2, 2, {128, 128, 128, 128}), identity(0), {128}},
    {"HalfTransparentRed", uniform(2, 2, {128, 128, 128, 128}), identity(1), {128}},
    {"HalfTransparentBlue", uniform(2, 2, {128, 128, 128, 128}), identity(3), {128}},
    {"HalfTransparentAlpha", uniform(2, 2, {128, 128, 128, 128}), identity(4), {128}},
    // Non-finite options leave every byte defined: a NaN tone reads as black.
    {"NanContrastIsBlack",
     uniform(3, 2, kWhite),
     with(defaults(), [](PhotoPrepOptions& o) { o.contrast = std::nan(""); }),
     {0}},
    {"NanContrastInvertedIsWhite",
     uniform(3, 2, kWhite),
     with(defaults(),
          [](PhotoPrepOptions& o) {
              o.contrast = std::nan("");
              o.invert = true;
          }),
     {255}},
    // On a clear image every tone is c = 0.5 − 0.5·contrast exactly; these contrasts put c·255
    // exactly on 32.5 and 36.5 (where rounding half to even would go down) and on the double
    // just below each.
    {"ExactHalfRoundsUp", uniform(3, 2, {0, 0, 0, 0}), clearTone(0x1.7d7d7d7d7d7d8p-1), {33}},
    {"JustBelowHalfRoundsDown", uniform(3, 2, {0, 0, 0, 0}), clearTone(0x1.7d7d7d7d7d7d9p-1), {32}},
    {"ExactHalfRoundsUpAgain", uniform(3, 2, {0, 0, 0, 0}), clearTone(0x1.6d6d6d6d6d6d7p-1), {37}},
    {"JustBelowHalfRoundsDownAgain",
     uniform(3, 2, {0, 0, 0, 0}),
     clearTone(0x1.6d6d6d6d6d6d8p-1),
     {36}},
    {"InfiniteContrastOnAnEdge",
     fromList(2, 1, {kBlack, kWhite}),
     with(defaults(),
          [](PhotoPrepOptions& o) {
              o.radius = 1;
              o.contrast = std::numeric_limits<double>::infinity();
          }),
     {0, 255}},
};

INSTANTIATE_TEST_SUITE_P(Worked, PhotoPrepExamples,
                         testing::Combine(testing::ValuesIn(kExamples),
                                          testing::Values(Form::Reference, Form::Fast,
                                                          Form::FastThreaded, Form::FastPortable)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    formSuffix(std::get<1>(info.param));
                         });

TEST(PhotoPrep, EveryNonColourChannelMeansLuminance) {
    const Pixels image = hardEdges(37, 23, false, 3);
    const Bytes luminance = reference(image, identity(0));
    for (std::int64_t channel :
         std::vector<std::int64_t>{-1, 5, 42, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(reference(image, identity(channel)), luminance) << channel;
        EXPECT_EQ(fast(image, identity(channel)), luminance) << channel;
    }
    EXPECT_NE(reference(image, identity(1)), luminance);
}

TEST(PhotoPrep, EdgeModesDifferOnlyNearTheEdges) {
    const Pixels image = hardEdges(40, 30, false, 11);
    const Bytes clamped = fast(image, defaults(false));
    const Bytes wrapped = fast(image, defaults(true));
    const int r = 6;
    bool differsNearEdge = false;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x) {
            const std::size_t i = (std::size_t(y) * image.w + x) * 4;
            const bool inner = x >= r && y >= r && x < image.w - r && y < image.h - r;
            if (inner)
                EXPECT_EQ(clamped[i], wrapped[i]) << x << "," << y;
            else
                differsNearEdge |= clamped[i] != wrapped[i];
        }
    EXPECT_TRUE(differsNearEdge);
}

TEST(PhotoPrep, WrappingCarriesALeftFeatureToTheRightEdge) {
    // Mid grey with a white first column; at radius 6 the sample at dx = +3 from column w − 3
    // wraps onto it.
    Pixels image = uniform(32, 8, {100, 100, 100, 255});
    for (int y = 0; y < image.h; ++y)
        for (int c = 0; c < 3; ++c)
            image.rgba[std::size_t(y) * image.w * 4 + c] = 255;
    const auto grey = [&](const Bytes& out, int x) { return out[(3 * 32 + x) * 4]; };
    const Bytes clamped = fast(image, defaults(false));
    const Bytes wrapped = fast(image, defaults(true));
    EXPECT_EQ(grey(clamped, 29), grey(clamped, 16));
    EXPECT_LT(grey(wrapped, 29), grey(wrapped, 16)); // a brighter mean darkens the high-pass
}

// ---------------------------------------------------------------------------------------------
// The fast form against the step-by-step one on images with hard edges.

struct Fixture {
    std::string name;
    Pixels image;
};

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> list = {
        {"Opaque512x384", hardEdges(512, 384, false, 1)},
        {"Translucent517x129", hardEdges(517, 129, true, 2)},
        {"Translucent97x61", hardEdges(97, 61, true, 3)},
        {"Row130x1", hardEdges(130, 1, false, 4)},
        {"Column1x90", hardEdges(1, 90, true, 5)},
        {"Tiny5x3", hardEdges(5, 3, false, 6)},
    };
    return list;
}

using FastCase = std::tuple<int /*fixture*/, int /*radius*/, bool /*wrap*/, int /*channel*/,
                            bool /*strong tones*/>;

std::string fastCaseName(const FastCase& c) {
    const auto [fixture, radius, wrap, channel, strong] = c;
    return fixtures()[std::size_t(fixture)].name + "_r" + std::to_string(radius) +
           (wrap ? "_wrap" : "_clamp") + "_ch" + (channel < 0 ? "M1" : std::to_string(channel)) +
           (strong ? "_strong" : "");
}

class PhotoPrepFastForm : public testing::TestWithParam<FastCase> {};

TEST_P(PhotoPrepFastForm, MatchesTheStepByStepFormOnAnyThreadCount) {
    const auto [fixture, radius, wrap, channel, strong] = GetParam();
    const Pixels& image = fixtures()[std::size_t(fixture)].image;
    PhotoPrepOptions o = defaults(wrap);
    o.radius = radius;
    o.channel = channel;
    if (strong) {
        o.detailAmount = 1;
        o.smoothing = 0.35;
        o.contrast = 3;
        o.invert = true;
    }
    const Bytes expected = reference(image, o);
    for (int threads : {1, 2, 3, 8}) {
        ASSERT_EQ(fast(image, o, threads), expected) << "threads " << threads;
        ASSERT_EQ(fast(image, o, threads, PhotoPrepKernel::Portable), expected)
            << "portable, threads " << threads;
    }
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        ASSERT_TRUE(expected[i] == expected[i + 1] && expected[i] == expected[i + 2]);
        ASSERT_EQ(expected[i + 3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(HardEdges, PhotoPrepFastForm,
                         testing::Combine(testing::Range(0, 6), testing::Values(1, 6, 32, 64),
                                          testing::Bool(), testing::Range(-1, 6), testing::Bool()),
                         [](const auto& info) { return fastCaseName(info.param); });

// ---------------------------------------------------------------------------------------------
// The image-level entry: straight pixels in, premultiplied reads, a new grey image out.

TEST(PhotoPrepImage, UnreadablePixelsGiveBackTheSameImage) {
    EXPECT_EQ(applyPhotoPrep(nullptr, defaults()), nullptr);
    const ImageRef empty = Image::create(QImage());
    EXPECT_EQ(applyPhotoPrep(empty, defaults()), empty);
}

struct StraightCase {
    std::string name;
    QRgb straight; // ARGB, not premultiplied
    std::int64_t channel;
    int grey; // identity tones
};

void PrintTo(const StraightCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotoPrepStraightPixels : public testing::TestWithParam<StraightCase> {};

TEST_P(PhotoPrepStraightPixels, ReadsPremultipliedPixels) {
    const StraightCase& c = GetParam();
    QImage pixels(3, 2, QImage::Format_RGBA8888);
    pixels.fill(QColor::fromRgba(c.straight));
    const ImageRef input = Image::create(pixels);
    const int liveBefore = Image::liveCount();
    {
        const ImageRef out = applyPhotoPrep(input, identity(c.channel), 2);
        ASSERT_TRUE(out);
        EXPECT_NE(out, input);
        EXPECT_EQ(Image::liveCount(), liveBefore + 1);
        ASSERT_EQ(out->size(), QSize(3, 2));
        const QImage result = out->pixels().convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(result.pixel(x, y), qRgba(c.grey, c.grey, c.grey, 255)) << x << "," << y;
    }
    EXPECT_EQ(Image::liveCount(), liveBefore);
    EXPECT_EQ(input->pixels(), pixels); // the input is left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoPrepStraightPixels,
    testing::Values(StraightCase{"HalfTransparentWhite", qRgba(255, 255, 255, 128), 0, 128},
                    StraightCase{"ClearWhiteReadsBlack", qRgba(255, 255, 255, 0), 1, 0},
                    StraightCase{"OpaqueRed", qRgba(200, 100, 50, 255), 1, 200},
                    StraightCase{"AlphaChannel", qRgba(10, 20, 30, 64), 4, 64}),
    [](const auto& info) { return info.param.name; });

TEST(PhotoPrepImage, PremultipliesStraightPixelsAsQtDoes) {
    // Every colour value against every alpha, in all three colour channels.
    QImage straight(256, 256, QImage::Format_RGBA8888);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            straight.setPixel(x, y, qRgba(x, 255 - x, (x * 7) & 255, y));
    const QImage premultiplied = straight.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const ImageRef input = Image::create(straight);
    for (std::int64_t channel = 0; channel <= 4; ++channel) {
        const PhotoPrepOptions o = identity(channel);
        const Bytes expected = photoPrepPixelsReference(256, 256, premultiplied.constBits(), o);
        const ImageRef out = applyPhotoPrep(input, o);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->pixels().format(), QImage::Format_RGBA8888);
        const Bytes got(out->pixels().constBits(),
                        out->pixels().constBits() + out->pixels().sizeInBytes());
        EXPECT_EQ(got, expected) << "channel " << channel;
    }
}

TEST(PhotoPrepImage, DeepImagesAreReadAsEightBits) {
    QImage deep(4, 3, QImage::Format_RGBA64);
    deep.fill(Qt::white);
    const ImageRef input = Image::create(deep);
    ASSERT_TRUE(input->isDeep());
    const ImageRef out = applyPhotoPrep(input, defaults());
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->isDeep());
    EXPECT_EQ(out->size(), QSize(4, 3));
    EXPECT_EQ(out->pixels().pixel(2, 1), qRgba(167, 167, 167, 255));
}

} // namespace
