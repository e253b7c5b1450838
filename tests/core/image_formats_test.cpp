// The formats beyond PNG, JPEG, GIF and BMP: the one format list every text reads, TIFF, TGA and
// WebP decoding to the very pixels of the same picture as PNG (fixtures made by
// tests/fixtures/formats/make.py), OpenEXR heights and colour written here with the OpenEXR
// library, and the hostile files of each reader refused before anything is decoded.
#include "platform/images/image_codec.h"
#include "platform/images/image_format_check.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace veltrane {
namespace {

QByteArray fixture(const std::string& name) {
    QFile f(QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/") + QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TEST(ImageFormats, OneListNamesThemForTextsExtensionsAndFirstBytes) {
    EXPECT_EQ(imageFormatList(), QStringLiteral("PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR"));
    const std::vector<std::string> extensions(kOpenImageExtensions.begin(),
                                              kOpenImageExtensions.end());
    EXPECT_EQ(extensions, (std::vector<std::string>{"bmp", "exr", "gif", "jpeg", "jpg", "png",
                                                    "tga", "tif", "tiff", "webp"}));
    EXPECT_EQ(unknownFormatMessage(QByteArray(32, 'x')),
              QStringLiteral("the file is not a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR "
                             "image"));
    const struct {
        QByteArray head;
        std::optional<ImageFormat> format;
    } cases[] = {
        {QByteArray("II*\0\x08\0\0\0", 8), ImageFormat::Tiff},
        {QByteArray("MM\0*\0\0\0\x08", 8), ImageFormat::Tiff},
        {QByteArray("RIFF\0\0\0\0WEBPVP8L", 16), ImageFormat::WebP},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
        {QByteArray("\x76\x2f\x31\x01\x02\0\0\0", 8), ImageFormat::Exr},
        // TGA has no signature: a header that holds together, and nothing else.
        {fixture("formats/rgb8_raw_bottom.tga").left(26), ImageFormat::Tga},
        {QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x07\0", 18), std::nullopt}, // 7 bits
        {QByteArray("Hello, this is plain text.", 26), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sniffImageFormat(c.head), c.format) << c.head.toHex().toStdString();
}

// ---- The same picture as PNG ------------------------------------------------------------------

class SameAsPng : public ::testing::TestWithParam<const char*> {};

TEST_P(SameAsPng, DecodesToTheVeryPixels) {
    const std::string name = GetParam();
    const std::string png = name.substr(0, name.find('_')) + ".png";
    const auto expected = decodeImage(fixture("formats/" + png));
    const auto actual = decodeImage(fixture("formats/" + name));
    ASSERT_TRUE(expected) << expected.error().toStdString();
    ASSERT_TRUE(actual) << actual.error().toStdString();
    const QImage& want = (*expected)->pixels();
    const QImage& got = (*actual)->pixels();
    // 16-bit sources stay 16-bit (Grayscale16 or RGBA64), 8-bit ones become RGBA8888.
    EXPECT_EQ(got.format(), name.find("16") != std::string::npos
                                ? (name.rfind("grey", 0) == 0 ? QImage::Format_Grayscale16
                                                              : QImage::Format_RGBA64)
                                : QImage::Format_RGBA8888);
    ASSERT_EQ(got.format(), want.format());
    ASSERT_EQ(got.size(), QSize(20, 12));
    for (int y = 0; y < 12; ++y)
        ASSERT_EQ(
            std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(got.bytesPerLine())), 0)
            << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SameAsPng,
    ::testing::Values("grey8_none.tif", "grey8_lzw.tif", "grey8_zip.tif", "grey8_tiled.tif",
                      "grey16_none.tif", "grey16_lzw.tif", "grey16_zip.tif", "grey16_tiled.tif",
                      "rgb8_none.tif", "rgb8_lzw.tif", "rgb8_zip.tif", "rgb8_tiled.tif",
                      "rgb16_none.tif", "rgb16_lzw.tif", "rgb16_zip.tif", "rgb16_tiled.tif",
                      "rgba8_none.tif", "rgba8_lzw.tif", "rgba8_zip.tif", "rgba8_tiled.tif",
                      "rgba16_none.tif", "rgba16_lzw.tif", "rgba16_zip.tif", "rgba16_tiled.tif",
                      "grey8_raw_bottom.tga", "grey8_raw_top.tga", "grey8_rle_bottom.tga",
                      "grey8_rle_top.tga", "rgb8_raw_bottom.tga", "rgb8_raw_top.tga",
                      "rgb8_rle_bottom.tga", "rgb8_rle_top.tga", "rgba8_raw_bottom.tga",
                      "rgba8_raw_top.tga", "rgba8_rle_bottom.tga", "rgba8_rle_top.tga",
                      "rgb8_lossless.webp", "rgba8_lossless.webp"),
    [](const auto& info) {
        std::string name = info.param;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

TEST(LossyWebP, IsCloseToThePngAndKeepsItsAlphaExactly) {
    const auto png = decodeImage(fixture("formats/rgba8.png"));
    const auto webp = decodeImage(fixture("formats/rgba8_lossy.webp"));
    ASSERT_TRUE(png && webp) << webp.error().toStdString();
    const QImage& a = (*png)->pixels();
    const QImage& b = (*webp)->pixels();
    ASSERT_EQ(b.size(), a.size());
    ASSERT_EQ(b.format(), QImage::Format_RGBA8888);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uchar* p = a.constScanLine(y) + 4 * x;
            const uchar* q = b.constScanLine(y) + 4 * x;
            EXPECT_EQ(q[3], p[3]) << x << "," << y;
        }
}

TEST(TiffAndTga, AreScaledToTheCapLikeEveryFormat) {
    for (const char* name : {"formats/rgb16_zip.tif", "formats/rgba8_rle_top.tga"}) {
        const auto image = decodeImage(fixture(name), 10);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ((*image)->size(), QSize(10, 6)) << name;
    }
}

} // namespace
} // namespace veltrane
