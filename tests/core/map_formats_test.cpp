// The map file types other than PNG, read back through the studio's own readers: TGA and TIFF
// give the PNG's pixels exactly, OpenEXR within one step of its depth once its height mapping is
// undone; and the headers say what the formats promise (RLE types, top-left origin, Deflate).
#include "export/map_formats.h"
#include "platform/images/image_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace veltrane;

namespace {

std::uint32_t mix(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    std::uint32_t h = x * 73856093u ^ y * 19349663u ^ c * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

enum class Kind { OpaqueColour, Grey, ColourAlpha, GreyAlpha };

// A map of `kind` in the renderer's RGBA8888 or RGBA64, with runs of equal pixels (for RLE) and
// pixels unlike their neighbours.
ImageRef mapImage(Kind kind, bool deep, QSize size = QSize(37, 23)) {
    QImage image(size, deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    const std::uint32_t top = deep ? 0xFFFF : 0xFF;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int sx = x < 10 ? 0 : x; // a run of 10 equal pixels at each row's start
            std::uint32_t v[4];
            for (std::uint32_t c = 0; c < 4; ++c)
                v[c] = mix(sx, y, c) & top;
            if (kind == Kind::Grey || kind == Kind::GreyAlpha)
                v[1] = v[2] = v[0];
            if (kind == Kind::OpaqueColour || kind == Kind::Grey)
                v[3] = top;
            if (x == 1 && y == 1)
                v[0] = 0, v[1] = top; // the extremes, so a height spans the whole range
            if (kind == Kind::Grey && x == 1 && y == 1)
                v[1] = v[2] = v[0] = 0;
            if (kind == Kind::Grey && x == 2 && y == 1)
                v[1] = v[2] = v[0] = top;
            for (int c = 0; c < 4; ++c) {
                if (deep)
                    reinterpret_cast<quint16*>(image.scanLine(y))[4 * x + c] = quint16(v[c]);
                else
                    image.scanLine(y)[4 * x + c] = uchar(v[c]);
            }
        }
    }
    return Image::create(image);
}

QImage decoded(const QByteArray& bytes) {
    Result<ImageRef> image = decodeImage(bytes, kMaxDecodeSide);
    EXPECT_TRUE(image) << image.error().toStdString();
    return image ? (*image)->pixels().convertToFormat(QImage::Format_RGBA64) : QImage();
}

struct Case {
    const char* name;
    Kind kind;
    std::optional<MapId> map; // the layout hint, as the exports give it
};

const Case kCases[] = {
    {"normal", Kind::OpaqueColour, MapId::Normal},
    {"height", Kind::Grey, MapId::Height},
    {"colour_alpha", Kind::ColourAlpha, std::nullopt},
    {"grey_alpha", Kind::GreyAlpha, std::nullopt},
    {"orm", Kind::OpaqueColour, MapId::Orm},
};

struct Param {
    Case c;
    MapFormat format;
    int bits;
    bool deepSource;
};

std::string nameOf(const ::testing::TestParamInfo<Param>& info) {
    const Param& p = info.param;
    return std::string(p.c.name) + "_" + mapFormatEntry(p.format).word + "_" +
           std::to_string(p.bits) + (p.deepSource ? "_from16" : "_from8");
}

std::vector<Param> params() {
    std::vector<Param> out;
    for (const Case& c : kCases)
        for (MapFormat f : {MapFormat::Tga, MapFormat::Tiff, MapFormat::Exr})
            for (int bits : {8, 16})
                for (bool deep : {false, true})
                    if (f != MapFormat::Tga || bits == 8)
                        out.push_back({c, f, bits, deep});
    return out;
}

class MapFormats : public ::testing::TestWithParam<Param> {};

TEST_P(MapFormats, DecodeToThePixelsOfThePng) {
    const Param& p = GetParam();
    const ImageRef map = mapImage(p.c.kind, p.deepSource);
    Result<QByteArray> png = encodeMapAs(MapFormat::Png, map, p.bits, p.c.map);
    Result<QByteArray> other = encodeMapAs(p.format, map, p.bits, p.c.map);
    ASSERT_TRUE(png) << png.error().toStdString();
    ASSERT_TRUE(other) << other.error().toStdString();
    const QImage want = decoded(*png);
    ASSERT_FALSE(want.isNull());
    if (p.format != MapFormat::Exr) {
        EXPECT_EQ(decoded(*other), want);
        return;
    }
    Result<ImageRef> exr = decodeImage(*other, kMaxDecodeSide);
    ASSERT_TRUE(exr) << exr.error().toStdString();
    const QImage got = (*exr)->pixels().convertToFormat(QImage::Format_RGBA64);
    ASSERT_EQ(got.size(), want.size());
    // A height comes back mapped from its own lowest and highest values; undone here.
    const auto range = (*exr)->mappedFrom();
    const double low = range ? range->low : 0.0, high = range ? range->high : 1.0;
    const double step = p.bits == 16 ? 65535.0 : 255.0;
    int worst = 0;
    for (int y = 0; y < want.height(); ++y) {
        const auto* w = reinterpret_cast<const quint16*>(want.constScanLine(y));
        const auto* g = reinterpret_cast<const quint16*>(got.constScanLine(y));
        for (int i = 0; i < want.width() * 4; ++i) {
            // OpenEXR stores colour premultiplied: under a clear pixel it is gone, under a faint
            // one coarser. Colour is held to the step where alpha is at least half.
            if (i % 4 != 3 && w[i - i % 4 + 3] < 32768)
                continue;
            // A height's range maps its grey; the alpha of a grey image is opaque whatever it is.
            const bool mapped = i % 4 != 3;
            const double value = mapped ? low + g[i] / 65535.0 * (high - low) : g[i] / 65535.0;
            const double off = std::abs(value * step - std::round(w[i] / 65535.0 * step));
            worst = std::max(worst, int(std::lround(off)));
        }
    }
    EXPECT_EQ(worst, 0) << "steps of " << step;
}

INSTANTIATE_TEST_SUITE_P(All, MapFormats, ::testing::ValuesIn(params()), nameOf);

// Taller than the blocks the OpenEXR writer goes in, and not a whole number of them: every row
// lands where it belongs.
TEST(MapFormatFiles, TallMapsComeBackRowForRow) {
    for (MapFormat f : {MapFormat::Tga, MapFormat::Tiff, MapFormat::Exr}) {
        SCOPED_TRACE(mapFormatEntry(f).word);
        const int bits = f == MapFormat::Tga ? 8 : 16;
        const ImageRef map = mapImage(Kind::OpaqueColour, true, QSize(5, 203));
        const QImage want = decoded(*encodeMapAs(MapFormat::Png, map, bits, MapId::Normal));
        EXPECT_EQ(decoded(*encodeMapAs(f, map, bits, MapId::Normal)), want);
    }
}

TEST(MapFormatFiles, TgaIsRunLengthEncodedFromTheTop) {
    const struct {
        Kind kind;
        std::optional<MapId> map;
        int type, depth, descriptor;
    } cases[] = {
        {Kind::Grey, MapId::Height, 11, 8, 0x20},
        {Kind::OpaqueColour, MapId::Normal, 10, 24, 0x20},
        {Kind::ColourAlpha, std::nullopt, 10, 32, 0x28},
        {Kind::GreyAlpha, std::nullopt, 10, 32, 0x28},
    };
    for (const auto& c : cases) {
        Result<QByteArray> tga = encodeMapAs(MapFormat::Tga, mapImage(c.kind, false), 8, c.map);
        ASSERT_TRUE(tga);
        const auto* d = reinterpret_cast<const uchar*>(tga->constData());
        EXPECT_EQ(d[2], c.type);
        EXPECT_EQ(d[12] | d[13] << 8, 37);
        EXPECT_EQ(d[14] | d[15] << 8, 23);
        EXPECT_EQ(d[16], c.depth);
        EXPECT_EQ(d[17], c.descriptor);
    }
    // A flat map is a few packets a row, not its pixels.
    QImage flat(256, 64, QImage::Format_RGBA8888);
    flat.fill(QColor(128, 128, 255));
    Result<QByteArray> tga = encodeMapAs(MapFormat::Tga, Image::create(flat), 8, MapId::Normal);
    ASSERT_TRUE(tga);
    EXPECT_EQ(tga->size(), 18 + 64 * 2 * (1 + 3));
    EXPECT_EQ(decoded(*tga), flat.convertToFormat(QImage::Format_RGBA64));
}

TEST(MapFormatFiles, TiffIsDeflatedAtTheBitsAsked) {
    QTemporaryDir dir;
    for (int bits : {8, 16}) {
        Result<QByteArray> tif =
            encodeMapAs(MapFormat::Tiff, mapImage(Kind::ColourAlpha, true), bits, std::nullopt);
        ASSERT_TRUE(tif);
        const QString path = dir.filePath(QStringLiteral("m%1.tif").arg(bits));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*tif);
        f.close();
        TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "r");
        ASSERT_NE(t, nullptr);
        uint16_t compression = 0, depth = 0, samples = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &depth);
        TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFClose(t);
        EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
        EXPECT_EQ(depth, bits);
        EXPECT_EQ(samples, 4);
    }
}

TEST(MapFormatFiles, TgaRefusesSixteenBitsAndPngStaysTheEncodersBytes) {
    const ImageRef map = mapImage(Kind::OpaqueColour, true);
    Result<QByteArray> tga = encodeMapAs(MapFormat::Tga, map, 16, MapId::Normal);
    ASSERT_FALSE(tga);
    EXPECT_TRUE(tga.error().startsWith("TGA holds 8 bits a channel")) << tga.error().toStdString();
    for (int bits : {8, 16})
        EXPECT_EQ(*encodeMapAs(MapFormat::Png, map, bits, MapId::Normal),
                  *encodeMap(map, bits, MapId::Normal));
}

TEST(MapFormatNames, ExtensionsAndWords) {
    EXPECT_EQ(withMapFormat("wall_normal.png", MapFormat::Tiff), "wall_normal.tif");
    EXPECT_EQ(withMapFormat("wall_normal.png", MapFormat::Png), "wall_normal.png");
    EXPECT_EQ(withMapFormat("a.b_height.png", MapFormat::Exr), "a.b_height.exr");
    EXPECT_EQ(mapFormatOfPath("/x.y/Wall.TIFF"), MapFormat::Tiff);
    EXPECT_EQ(mapFormatOfPath("/x.tga/wall"), std::nullopt);
    EXPECT_EQ(mapFormatOfPath("wall.jpg"), std::nullopt);
    EXPECT_EQ(mapFormatOfPath(".tga"), std::nullopt);
    EXPECT_EQ(mapFormatOfWord("TIF"), MapFormat::Tiff);
    EXPECT_EQ(mapFormatOfWord("jpeg"), std::nullopt);
    EXPECT_EQ(mapFormatWords(), "png, tga, tiff or exr");
    EXPECT_EQ(mapFormatExtensions(), QStringList({"png", "tga", "tif", "tiff", "exr"}));
}

} // namespace
