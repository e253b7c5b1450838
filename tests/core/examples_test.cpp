// The bundled example images: every one is in the resources at its asset key with the size and
// kind the library promises, the height maps are grey and tile, and each reference normal map
// leans the way its height map slopes (OpenGL convention: y up the image).
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum class Kind { Height, Grey, Normal, Photo };

struct ExampleCase {
    const char* name;
    int width, height;
    Kind kind;
};

void PrintTo(const ExampleCase& c, std::ostream* os) {
    *os << c.name;
}

const ExampleCase kExamples[] = {
    {"brick_heightmap", 1024, 1024, Kind::Height}, {"brick_roughness", 1024, 1024, Kind::Grey},
    {"brick_ao", 1024, 1024, Kind::Grey},          {"brick_normalmap", 1024, 1024, Kind::Normal},
    {"noise_heightmap", 1024, 1024, Kind::Height}, {"noise_roughness", 1024, 1024, Kind::Grey},
    {"noise_ao", 1024, 1024, Kind::Grey},          {"noise_normalmap", 1024, 1024, Kind::Normal},
    {"minifig_front", 1024, 768, Kind::Photo},     {"minifig_back", 1024, 768, Kind::Photo},
    {"minifig_side", 1024, 768, Kind::Photo},      {"minifig_leg_left", 1024, 768, Kind::Photo},
    {"minifig_belt", 1024, 768, Kind::Photo},      {"minifig_crotch", 1024, 768, Kind::Photo},
    {"minifig_foot_left", 1024, 768, Kind::Photo}, {"minifig_foot_right", 1024, 768, Kind::Photo},
};

QImage loadExample(const char* name) {
    return QImage(QStringLiteral(":/assets/examples/%1.png").arg(QLatin1String(name)));
}

bool everyPixelGrey(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (row[x].red() != row[x].green() || row[x].green() != row[x].blue())
                return false;
    }
    return true;
}

// Share of pixels whose channels differ noticeably: a photo is mostly coloured.
double colouredShare(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    long coloured = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            coloured += std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 6;
        }
    }
    return double(coloured) / (double(rgb.width()) * rgb.height());
}

class ExampleImage : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleImage, LoadsWithItsSizeAndKind) {
    const ExampleCase& c = GetParam();
    const QImage image = loadExample(c.name);
    ASSERT_FALSE(image.isNull()) << "missing resource for " << c.name;
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    switch (c.kind) {
    case Kind::Height:
    case Kind::Grey:
        EXPECT_TRUE(everyPixelGrey(image));
        break;
    case Kind::Normal:
    case Kind::Photo:
        EXPECT_GT(colouredShare(image), 0.5);
        break;
    }
}

// The grid shows a shipped thumbnail instead of decoding the full image at start: small (240 on
// the short side), the image's shape, and the image itself (close to it scaled down).
TEST_P(ExampleImage, ShipsAThumbnailOfItself) {
    const ExampleCase& c = GetParam();
    const QImage thumb(
        QStringLiteral(":/assets/examples/thumbnails/%1.jpg").arg(QLatin1String(c.name)));
    ASSERT_FALSE(thumb.isNull()) << "missing thumbnail for " << c.name;
    EXPECT_EQ(std::min(thumb.width(), thumb.height()), 240);
    EXPECT_NEAR(double(thumb.width()) / thumb.height(), double(c.width) / c.height, 0.01);
    const QImage scaled =
        loadExample(c.name)
            .convertToFormat(QImage::Format_RGB32)
            .scaled(thumb.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage small = thumb.convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QRgb a = small.pixel(x, y), b = scaled.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(difference / (3.0 * small.width() * small.height()), 6.0);
    if (c.kind == Kind::Height || c.kind == Kind::Grey) {
        EXPECT_TRUE(everyPixelGrey(thumb));
    }
}

INSTANTIATE_TEST_SUITE_P(Bundled, ExampleImage, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Heights in [0, 1] read at full precision (the height maps may be 16-bit).
struct Heights {
    int w = 0, h = 0;
    std::vector<double> v;
    double at(int x, int y) const { return v[size_t(((y % h) + h) % h) * w + ((x % w) + w) % w]; }
};

Heights readHeights(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale16);
    Heights out{grey.width(), grey.height(), {}};
    out.v.resize(size_t(out.w) * out.h);
    for (int y = 0; y < out.h; ++y) {
        const auto* row = reinterpret_cast<const quint16*>(grey.constScanLine(y));
        for (int x = 0; x < out.w; ++x)
            out.v[size_t(y) * out.w + x] = row[x] / 65535.0;
    }
    return out;
}

struct SurfaceCase {
    const char* height;
    const char* normal;
};

void PrintTo(const SurfaceCase& c, std::ostream* os) {
    *os << c.height;
}

class ExampleSurface : public ::testing::TestWithParam<SurfaceCase> {};

// Where the surface rises to the right (the left flank of a bump) the normal leans left: red
// below the middle; where it rises up the image (the lower flank) the normal leans down: green
// below the middle. Opposite slopes give the opposite. The reads wrap, so the seams count too.
TEST_P(ExampleSurface, NormalMapLeansAgainstTheSlope) {
    const Heights hm = readHeights(loadExample(GetParam().height));
    const QImage normals = loadExample(GetParam().normal).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(hm.w, normals.width());
    ASSERT_EQ(hm.h, normals.height());
    const double steep = 0.02; // height change over two texels either side
    long checked = 0, agree = 0, seamChecked = 0;
    for (int y = 0; y < hm.h; ++y) {
        for (int x = 0; x < hm.w; ++x) {
            const QRgb n = normals.pixel(x, y);
            const double rise_right = hm.at(x + 1, y) - hm.at(x - 1, y);
            const double rise_up = hm.at(x, y - 1) - hm.at(x, y + 1);
            for (auto [rise, channel] : {std::pair{rise_right, qRed(n)}, {rise_up, qGreen(n)}}) {
                if (std::abs(rise) < steep)
                    continue;
                ++checked;
                seamChecked += (x == 0 || y == 0);
                agree += rise > 0 ? channel < 128 : channel > 128;
            }
        }
    }
    ASSERT_GT(checked, 5000) << "too few sloped texels to judge";
    EXPECT_GT(seamChecked, 0);
    EXPECT_GE(double(agree) / double(checked), 0.995) << agree << " of " << checked;
}

TEST_P(ExampleSurface, HeightMapTilesSeamlessly) {
    // The step across the wrap-around seam is no larger than an ordinary step between
    // neighbouring texels.
    const Heights hm = readHeights(loadExample(GetParam().height));
    double inner = 0, seamX = 0, seamY = 0;
    for (int y = 0; y < hm.h; ++y)
        for (int x = 1; x < hm.w; ++x)
            inner += std::abs(hm.at(x, y) - hm.at(x - 1, y));
    inner /= double(hm.h) * (hm.w - 1);
    for (int y = 0; y < hm.h; ++y)
        seamX += std::abs(hm.at(0, y) - hm.at(hm.w - 1, y));
    for (int x = 0; x < hm.w; ++x)
        seamY += std::abs(hm.at(x, 0) - hm.at(x, hm.h - 1));
    EXPECT_LT(seamX / hm.h, 2.0 * inner);
    EXPECT_LT(seamY / hm.w, 2.0 * inner);
}

TEST_P(ExampleSurface, LevelTexelsHaveTheStraightUpNormal) {
    // Where the surface is level in both directions the normal is (128, 128, 255), give or take
    // rounding.
    const Heights hm = readHeights(loadExample(GetParam().height));
    const QImage normals = loadExample(GetParam().normal).convertToFormat(QImage::Format_RGB32);
    long checked = 0;
    for (int y = 0; y < hm.h; ++y) {
        for (int x = 0; x < hm.w; ++x) {
            const double level = 2e-4;
            if (std::abs(hm.at(x + 1, y) - hm.at(x - 1, y)) > level ||
                std::abs(hm.at(x, y - 1) - hm.at(x, y + 1)) > level)
                continue;
            ++checked;
            const QRgb n = normals.pixel(x, y);
            ASSERT_NEAR(qRed(n), 128, 1) << x << "," << y;
            ASSERT_NEAR(qGreen(n), 128, 1) << x << "," << y;
            ASSERT_GE(qBlue(n), 254) << x << "," << y;
        }
    }
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Bundled, ExampleSurface,
                         ::testing::Values(SurfaceCase{"brick_heightmap", "brick_normalmap"},
                                           SurfaceCase{"noise_heightmap", "noise_normalmap"}),
                         [](const auto& info) {
                             return std::string(info.param.height).substr(0, 5);
                         });

} // namespace
