// Transparency kept: every map of the hand-made sprite, drawn on the real renderer and written
// through the encoder, has the colour of the same map made opaque, pixel for pixel, and the
// source's alpha, at 8 and 16 bits. A height read from the alpha and an opaque source give the
// opaque files, byte for byte.
#include "export/map_export.h"
#include "maps/map_table.h"
#include "photo_prep/photo_prep.h"
#include "support/shared_gpu.h"

#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

// 16×12: columns 0-4 fully transparent (their colour kept), 5-10 at alpha 128, 11-15 opaque,
// and the top row opaque throughout; a colour bump in the middle.
const QString kSprite = QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/sprite_alpha.png");

// The sprite's alpha at (x, y), by its making, in 16 bits.
int spriteAlpha16(int x, int y) {
    if (y == 0 || x >= 11)
        return 65535;
    return x < 5 ? 0 : 128 * 257;
}

constexpr MapId kMaps[] = {MapId::Normal,    MapId::Height,    MapId::Ao,
                           MapId::Curvature, MapId::Roughness, MapId::Orm};

ImageRef sprite() {
    const QImage decoded(kSprite);
    EXPECT_EQ(decoded.size(), QSize(16, 12));
    return Image::create(decoded);
}

// The PNG's colour type (byte 25) and bit depth (byte 24).
int colourType(const QByteArray& png) {
    return png.size() > 25 ? uchar(png[25]) : -1;
}
int bitDepth(const QByteArray& png) {
    return png.size() > 24 ? uchar(png[24]) : -1;
}

// Read back as a user's program would, in 16 bits a sample.
QImage decoded(const QByteArray& png) {
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGBA64);
}

class KeepAlpha : public test::SharedGpuTest {
protected:
    // The map's file, from the map drawn at the image's full size.
    QByteArray file(MapId map, const Settings& s, const ImageRef& height, int bits) {
        const Result<ImageRef> drawn = renderMapFromHeight(
            gpu(), program(QLatin1String(mapRow(map).programKey)), map, s, height,
            bits == 16 ? RenderFormat::Rgba16 : RenderFormat::Rgba8, kRasterSizeLimit);
        EXPECT_TRUE(drawn.ok()) << drawn.error().toStdString();
        if (!drawn)
            return {};
        const Result<QByteArray> png = encodeMap(*drawn, bits, map, mapsCarryAlpha(s, height));
        EXPECT_TRUE(png.ok());
        return png ? *png : QByteArray();
    }
};

// PNG colour types: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA.
bool isColourMap(MapId map) {
    return map == MapId::Normal || map == MapId::Orm;
}

TEST_F(KeepAlpha, EveryMapHasItsOpaqueColourAndTheSourcesAlpha) {
    const ImageRef source = sprite();
    Settings on;
    Settings off;
    off.output.keepAlpha = false;
    for (int bits : {8, 16})
        for (MapId map : kMaps) {
            SCOPED_TRACE(mapWord(map).toStdString() + " at " + std::to_string(bits));
            const QByteArray kept = file(map, on, source, bits);
            const QByteArray opaque = file(map, off, source, bits);
            EXPECT_EQ(colourType(kept), isColourMap(map) ? 6 : 4);
            EXPECT_EQ(colourType(opaque), isColourMap(map) ? 2 : 0);
            EXPECT_EQ(bitDepth(kept), bits);
            const QImage k = decoded(kept), o = decoded(opaque);
            ASSERT_EQ(k.size(), QSize(16, 12));
            ASSERT_EQ(o.size(), QSize(16, 12));
            int mismatches = 0;
            for (int y = 0; y < 12; ++y) {
                const auto* kp = reinterpret_cast<const std::uint16_t*>(k.constScanLine(y));
                const auto* op = reinterpret_cast<const std::uint16_t*>(o.constScanLine(y));
                for (int x = 0; x < 16; ++x) {
                    EXPECT_EQ(kp[4 * x + 3], spriteAlpha16(x, y)) << x << "," << y;
                    EXPECT_EQ(op[4 * x + 3], 65535) << x << "," << y;
                    if (kp[4 * x + 3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        mismatches += kp[4 * x + c] != op[4 * x + c];
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
}

// The height made from the alpha would hide its own relief: the maps stay opaque, the same bytes
// as with the switch off.
TEST_F(KeepAlpha, AHeightReadFromTheAlphaGivesOpaqueMaps) {
    const ImageRef source = sprite();
    Settings on;
    on.generator.heightSource = Channel::Alpha;
    Settings off = on;
    off.output.keepAlpha = false;
    for (int bits : {8, 16})
        for (MapId map : kMaps) {
            SCOPED_TRACE(mapWord(map).toStdString() + " at " + std::to_string(bits));
            const QByteArray kept = file(map, on, source, bits);
            EXPECT_EQ(colourType(kept), isColourMap(map) ? 2 : 0);
            EXPECT_TRUE(kept == file(map, off, source, bits));
        }
}

// An opaque source (the sprite with its alpha filled in) writes the same bytes either way.
TEST_F(KeepAlpha, AnOpaqueSourceIsUnchanged) {
    QImage filled = QImage(kSprite).convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x)
            filled.scanLine(y)[4 * x + 3] = 255;
    const ImageRef source = Image::create(filled);
    EXPECT_FALSE(hasTransparency(source));
    EXPECT_TRUE(hasTransparency(sprite()));
    Settings on;
    Settings off;
    off.output.keepAlpha = false;
    for (int bits : {8, 16})
        for (MapId map : kMaps) {
            SCOPED_TRACE(mapWord(map).toStdString() + " at " + std::to_string(bits));
            const QByteArray kept = file(map, on, source, bits);
            EXPECT_EQ(colourType(kept), isColourMap(map) ? 2 : 0);
            EXPECT_TRUE(kept == file(map, off, source, bits));
        }
}

// Photo prep's grey is the filter's own, pixel for pixel, with the source's alpha beside it; an
// opaque source's result is left as the filter made it.
TEST_F(KeepAlpha, PhotoPrepsResultTakesTheSourcesAlphaAndKeepsItsGrey) {
    const ImageRef source = sprite();
    const ImageRef prepared = applyPhotoPrep(source, PhotoPrepOptions{});
    const ImageRef kept = withSourceAlpha(prepared, source);
    ASSERT_TRUE(prepared && kept);
    ASSERT_EQ(kept->pixels().format(), QImage::Format_RGBA8888);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const uchar* k = kept->pixels().constScanLine(y) + 4 * x;
            const uchar* p = prepared->pixels().constScanLine(y) + 4 * x;
            EXPECT_EQ(k[3], spriteAlpha16(x, y) / 257) << x << "," << y;
            EXPECT_EQ(p[3], 255);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(k[c], p[c]) << x << "," << y;
        }
    QImage filled = source->pixels().copy();
    filled.fill(QColor(90, 120, 30));
    const ImageRef opaque = Image::create(filled);
    const ImageRef opaquePrepared = applyPhotoPrep(opaque, PhotoPrepOptions{});
    EXPECT_EQ(withSourceAlpha(opaquePrepared, opaque), opaquePrepared);
}

} // namespace
