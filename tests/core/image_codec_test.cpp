// The image codec: size cap, orientation, formats and variants, and refusal of damaged or hostile
// files (PngSuite's corrupt files, crafted headers, truncations).
#include "platform/images/image_codec.h"
#include "platform/png/png_encoder.h"
#include "view/view_image.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <gtest/gtest.h>
#include <libdeflate.h>

namespace veltrane {
namespace {

// The cap the scaling tests ask for, as `--max-size 2048` does; images up to kDefaultMaxSide are
// decoded at their own size unless asked.
constexpr int kAsked = 2048;

const QString kPngSuite =
    QStringLiteral("/usr/share/doc/libsixel-examples/examples/images/pngsuite");

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray fixture(const char* name) {
    return readFile(QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/") + QLatin1String(name));
}

QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Left half red, right half blue: survives scaling and JPEG, and shows rotations.
QImage halves(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// Deterministic noise: compresses badly, so truncating the file cuts into pixel data.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    return image;
}

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data, qint64 declaredLength = -1) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(declaredLength < 0 ? quint32(data.size()) : quint32(declaredLength)) + body +
           be32(quint32(libdeflate_crc32(0, body.constData(), size_t(body.size()))));
}

QByteArray pngHeader(quint32 width, quint32 height) {
    QByteArray ihdr = be32(width) + be32(height);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// A one-entry EXIF block (big-endian TIFF, tag 0x0112) inserted right after the JPEG's SOI.
QByteArray withOrientation(QByteArray jpeg, int orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(0) + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    jpeg.insert(2, segment + payload);
    return jpeg;
}

bool near(QColor actual, QColor expected, int tolerance) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance &&
           qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QColor colourAt(const ImageRef& image, double fx, double fy) {
    return image->pixels().pixelColor(int(fx * (image->width() - 1)),
                                      int(fy * (image->height() - 1)));
}

// ---- The size rule ---------------------------------------------------------------------------

struct CapCase {
    QSize in;
    int maxSide;
    QSize out;
};

class CappedSize : public ::testing::TestWithParam<CapCase> {};

TEST_P(CappedSize, LongerSideBecomesTheCapAndTheOtherFollows) {
    EXPECT_EQ(cappedSize(GetParam().in, GetParam().maxSide), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CappedSize,
    ::testing::Values(CapCase{{4096, 1024}, 2048, {2048, 512}},
                      CapCase{{3000, 2001}, 2048, {2048, 1366}}, // 1366.02
                      CapCase{{2048, 2048}, 2048, {2048, 2048}}, // at the cap: unchanged
                      CapCase{{2049, 1}, 2048, {2048, 1}},
                      CapCase{{10000, 2}, 2048, {2048, 1}},     // 0.41 is raised to 1
                      CapCase{{2, 10000}, 2048, {1, 2048}},     // portrait the same
                      CapCase{{4096, 1023}, 2048, {2048, 512}}, // 511.5 rounds away from zero
                      CapCase{{3072, 1025}, 2048, {2048, 683}}, // 683.33
                      CapCase{{1024, 4096}, 2048, {512, 2048}}, CapCase{{1, 1}, 2048, {1, 1}},
                      CapCase{{300, 200}, 100, {100, 67}}));

// ---- Decoding at the capped size -------------------------------------------------------------

struct ScaleCase {
    const char* format;
    QSize stored;
    QSize expected;
};

class DecodeCapped : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DecodeCapped, DecodesAtTheCappedSizeKeepingTheContent) {
    const auto& c = GetParam();
    const QByteArray bytes = encode(halves(c.stored.width(), c.stored.height()), c.format, 95);
    for (bool headerKnown : {true, false}) {
        SCOPED_TRACE(headerKnown ? "size from the header" : "two decodes");
        const auto image = headerKnown ? decodeImage(bytes, kAsked)
                                       : codec_detail::decodeWithoutHeaderSize(bytes, kAsked);
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_EQ((*image)->size(), c.expected);
        EXPECT_TRUE(near(colourAt(*image, 0.1, 0.5), Qt::red, 12));
        EXPECT_TRUE(near(colourAt(*image, 0.9, 0.5), Qt::blue, 12));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeCapped,
                         ::testing::Values(ScaleCase{"png", {4096, 1024}, {2048, 512}},
                                           ScaleCase{"jpeg", {3000, 2001}, {2048, 1366}},
                                           ScaleCase{"png", {2048, 2048}, {2048, 2048}},
                                           ScaleCase{"bmp", {2049, 8}, {2048, 8}},
                                           ScaleCase{"png", {10000, 2}, {2048, 1}}));

TEST(DecodeCapped, SixteenBitSourcesStayDeepWhenScaled) {
    QImage deep = halves(4096, 16, QImage::Format_RGBA64);
    deep.setPixelColor(4000, 8, QColor::fromRgba64(0x1234, 0x5678, 0x9abc, 0xffff));
    const auto image = decodeImage(encode(deep, "png"), kAsked);
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    EXPECT_EQ((*image)->size(), QSize(2048, 8));
    EXPECT_TRUE((*image)->isDeep());
}

// ---- EXIF orientation ------------------------------------------------------------------------

struct OrientationCase {
    int orientation;
    QSize stored;
    QSize upright;
    // Where the stored left (red) half ends up.
    double redX, redY, blueX, blueY;
};

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, PhotosComeOutUprightAndCappedOnTheUprightSize) {
    const auto& c = GetParam();
    const QByteArray bytes = withOrientation(
        encode(halves(c.stored.width(), c.stored.height()), "jpeg", 95), c.orientation);
    const auto image = decodeImage(bytes, kAsked);
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    EXPECT_EQ((*image)->size(), c.upright);
    EXPECT_TRUE(near(colourAt(*image, c.redX, c.redY), Qt::red, 16));
    EXPECT_TRUE(near(colourAt(*image, c.blueX, c.blueY), Qt::blue, 16));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Orientation,
    ::testing::Values(
        // 1: as stored. 6: turn 90° clockwise, so the left edge becomes the top. 8: turn 90°
        // counter-clockwise, the left edge becomes the bottom. 3: half turn.
        OrientationCase{1, {40, 20}, {40, 20}, 0.1, 0.5, 0.9, 0.5},
        OrientationCase{6, {40, 20}, {20, 40}, 0.5, 0.1, 0.5, 0.9},
        OrientationCase{8, {40, 20}, {20, 40}, 0.5, 0.9, 0.5, 0.1},
        OrientationCase{3, {40, 20}, {40, 20}, 0.9, 0.5, 0.1, 0.5},
        OrientationCase{6, {4096, 1024}, {512, 2048}, 0.5, 0.1, 0.5, 0.9},
        OrientationCase{8, {3000, 2001}, {1366, 2048}, 0.5, 0.9, 0.5, 0.1}));

// ---- Formats and their variants --------------------------------------------------------------

struct FixtureCase {
    const char* file;
    QSize size;
    QColor left, right; // at 10 % and 90 % of the width
    int tolerance;
    int cap = kDefaultMaxSide;
};

class Fixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Fixtures, DecodeWithTheirColours) {
    const auto& c = GetParam();
    const QByteArray bytes = fixture(c.file);
    ASSERT_FALSE(bytes.isEmpty()) << c.file;
    const auto image = decodeImage(bytes, c.cap);
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    EXPECT_EQ((*image)->size(), c.size);
    EXPECT_TRUE(near(colourAt(*image, 0.1, 0.5), c.left, c.tolerance))
        << colourAt(*image, 0.1, 0.5).name(QColor::HexArgb).toStdString();
    EXPECT_TRUE(near(colourAt(*image, 0.9, 0.5), c.right, c.tolerance))
        << colourAt(*image, 0.9, 0.5).name(QColor::HexArgb).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fixtures,
    ::testing::Values(
        FixtureCase{"progressive.jpg", {16, 8}, Qt::red, Qt::blue, 24},
        FixtureCase{"cmyk.jpg", {16, 8}, Qt::red, Qt::blue, 24},
        // The first of two frames (red, then blue).
        FixtureCase{"two_frames.gif", {8, 8}, Qt::red, Qt::red, 0},
        // 4100 × 10, at its own size under the default cap; capped at 2048, the height 4.995
        // rounds to 5.
        FixtureCase{"wide.gif", {4100, 10}, Qt::red, Qt::blue, 0},
        FixtureCase{"wide.gif", {2048, 5}, Qt::red, Qt::blue, 0, kAsked},
        FixtureCase{"rgb24.bmp", {16, 8}, Qt::red, Qt::blue, 0},
        FixtureCase{"palette4.bmp", {16, 8}, Qt::red, Qt::blue, 0},
        FixtureCase{"rle8.bmp", {16, 8}, Qt::red, Qt::blue, 0},
        FixtureCase{"mono1.bmp", {16, 8}, Qt::black, Qt::white, 0},
        FixtureCase{"argb32.bmp", {16, 8}, QColor(255, 0, 0, 128), QColor(0, 0, 255, 128), 1}));

// ---- PngSuite: every valid file decodes, every corrupt one is refused -------------------------

QStringList pngSuiteFiles(bool corrupt) {
    QStringList files;
    const QDir root(kPngSuite);
    for (const QString& dir : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& name : QDir(root.filePath(dir)).entryList({"*.png"}, QDir::Files))
            if (name.startsWith(u'x') == corrupt)
                files << root.filePath(dir) + u'/' + name;
    return files;
}

TEST(PngSuite, EveryValidFileDecodesAtItsSizeAndDepth) {
    const QStringList files = pngSuiteFiles(false);
    ASSERT_GE(files.size(), 150) << "PngSuite missing: run tools/install-deps.sh";
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readFile(path);
        // Width and height from the IHDR; the bit depth is the last two digits of the name.
        const auto u32 = [&](int at) {
            return int((uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) |
                       (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]));
        };
        const bool sixteenBit = QFileInfo(path).baseName().endsWith(QStringLiteral("16"));
        const auto image = decodeImage(bytes);
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_EQ((*image)->size(), QSize(u32(16), u32(20)));
        EXPECT_EQ((*image)->isDeep(), sixteenBit);
    }
}

TEST(PngSuite, SixteenBitFilesKeepTheirLowBytes) {
    // A 16-bit source widened from 8 bits would have equal high and low bytes everywhere.
    for (const char* name : {"basic/basn0g16.png", "basic/basn2c16.png", "basic/basn4a16.png",
                             "basic/basn6a16.png", "interlacing/basi0g16.png"}) {
        SCOPED_TRACE(name);
        const auto image = decodeImage(readFile(kPngSuite + u'/' + QLatin1String(name)));
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        const QImage& px = (*image)->pixels();
        bool sawLowByte = false;
        for (int y = 0; y < px.height() && !sawLowByte; ++y)
            for (int x = 0; x < px.width() && !sawLowByte; ++x) {
                const QRgba64 c = px.pixelColor(x, y).rgba64();
                for (quint16 v : {c.red(), c.green(), c.blue()})
                    sawLowByte |= (v >> 8) != (v & 0xff);
            }
        EXPECT_TRUE(sawLowByte);
    }
}

// The pixels Qt's own reader gives for a file, in the layout images are kept in.
QImage readByQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(true);
    return Image::create(reader.read())->pixels();
}

// Same layout and samples; the colour space, which nothing reads, left out.
bool sameSamples(const QImage& a, const QImage& b) {
    if (a.format() != b.format() || a.size() != b.size())
        return false;
    const auto bytes = std::size_t(a.width()) * std::size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return false;
    return true;
}

// Qt 6.4's reader leaves the key-colour pixels of 16-bit RGB files with a tRNS chunk
// uninitialised: garbage colour and alpha, different at each load.
TEST(PngSuite, KeyColourPixelsAreClearAndTheRestOpaque) {
    // The key's pixels are clear, every other pixel opaque.
    for (const char* name : {"transparency/tbbn2c16.png", "transparency/tbgn2c16.png"}) {
        SCOPED_TRACE(name);
        const auto image = decodeImage(readFile(kPngSuite + u'/' + QLatin1String(name)));
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        const QImage& px = (*image)->pixels();
        ASSERT_TRUE(px.hasAlphaChannel());
        int clear = 0, opaque = 0;
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x) {
                const QRgba64 c = px.pixelColor(x, y).rgba64();
                clear += c.alpha() == 0;
                opaque += c.alpha() == 0xffff;
            }
        EXPECT_GT(clear, 0);
        EXPECT_EQ(clear + opaque, px.width() * px.height());
    }
}

// Grey files go a quicker road than Qt's reader; it must not change one sample. PngSuite's grey
// files have every filter type and split image data, gamma, significant-bit and text chunks,
// transparent grey and depths below 8 (those two left to Qt), odd sizes down to 1 × 1.
TEST(PngSuite, GreyFilesDecodeToQtReadersSamples) {
    int grey = 0;
    for (const QString& path : pngSuiteFiles(false)) {
        const QByteArray bytes = readFile(path);
        if (bytes.size() < 26 || bytes[25] != 0) // colour type 0
            continue;
        SCOPED_TRACE(path.toStdString());
        ++grey;
        const auto image = decodeImage(bytes);
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_TRUE(sameSamples((*image)->pixels(), readByQt(bytes)));
    }
    EXPECT_GE(grey, 30);
}

// 16-bit grey from the map encoder: every filter type on two-byte samples, image data split
// over many chunks, a width that leaves rows unaligned; and 8-bit grey likewise.
TEST(Decode, GreyMapsFromTheEncoderDecodeToQtReadersPixels) {
    for (const bool deep : {true, false}) {
        SCOPED_TRACE(deep ? "16-bit" : "8-bit");
        QImage grey(1021, 700, deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        quint32 state = 99;
        for (int y = 0; y < grey.height(); ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                // Bands of rows where each filter wins: ramps across (Sub), down (Up) and both
                // ways (Average, Paeth), and noise (None).
                const quint32 ramp[4] = {quint32(x) * 97, quint32(y) * 89, quint32(x * 53 + y * 71),
                                         state >> 16};
                const quint32 v = ramp[(y / 20) % 4] + (state >> 29);
                if (deep)
                    reinterpret_cast<quint16*>(row)[x] = quint16(v);
                else
                    row[x] = uchar(v >> 2);
            }
        }
        PngOptions options;
        options.bitDepth = deep ? 16 : 8;
        const Result<QByteArray> png = encodePng(grey, options);
        ASSERT_TRUE(png.ok());
        const auto image = decodeImage(*png);
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_TRUE(sameSamples((*image)->pixels(), readByQt(*png)));
        if (deep) {
            EXPECT_TRUE(sameSamples((*image)->pixels(), grey));
        }
    }
}

struct CorruptCase {
    const char* file;
    const char* reason; // a fragment of the error
};

class PngSuiteCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(PngSuiteCorrupt, IsRefusedWithItsReason) {
    const QByteArray bytes = readFile(kPngSuite + QStringLiteral("/corrupted/") + GetParam().file);
    ASSERT_FALSE(bytes.isEmpty());
    const auto image = decodeImage(bytes);
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.error().contains(QLatin1String(GetParam().reason)))
        << image.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngSuiteCorrupt,
    ::testing::Values(
        CorruptCase{"xs1n0g01.png", "signature"}, // first byte's top bit cleared
        CorruptCase{"xs2n0g01.png",
                    "not a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR"}, // "\x89QNG"
        CorruptCase{"xs4n0g01.png",
                    "not a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR"}, // "\x89png"
        CorruptCase{"xs7n0g01.png", "signature"}, // 0x1a replaced by a space
        CorruptCase{"xcrn0g04.png", "signature"}, // LF → CR LF
        CorruptCase{"xlfn0g04.png", "signature"}, // CR LF → LF
        CorruptCase{"xhdn0g08.png", "'IHDR' chunk fails its checksum"},
        CorruptCase{"xcsn0g01.png", "'IDAT' chunk fails its checksum"},
        CorruptCase{"xc1n0g08.png", "colour type (1)"},
        CorruptCase{"xc9n2c08.png", "colour type (9)"},
        CorruptCase{"xd0n2c08.png", "bit depth (0 "}, CorruptCase{"xd3n2c08.png", "bit depth (3 "},
        CorruptCase{"xd9n2c08.png", "bit depth (99 "},
        CorruptCase{"xdtn0g01.png", "no image data"}));

TEST(PngSuite, TheCorruptTableCoversEveryCorruptFile) {
    EXPECT_EQ(pngSuiteFiles(true).size(), 14);
}

// ---- Hostile and broken input ----------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* reason;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, IsRefusedWithAClearReason) {
    const auto image = decodeImage(GetParam().bytes());
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.error().contains(QString::fromUtf8(GetParam().reason)))
        << image.error().toStdString();
}

const QByteArray kIdatIend =
    pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + pngChunk("IEND", {});

INSTANTIATE_TEST_SUITE_P(
    Table, Hostile,
    ::testing::Values(
        HostileCase{"empty", [] { return QByteArray(); }, "the file is empty"},
        HostileCase{"text", [] { return QByteArray("just some notes, not a picture\n"); },
                    "not a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR image"},
        HostileCase{"truncated_png",
                    [] {
                        const QByteArray png = encode(noise(64, 64), "png");
                        return png.left(png.size() * 6 / 10);
                    },
                    "PNG file is truncated"},
        HostileCase{"png_without_end",
                    [] {
                        const QByteArray png = encode(noise(8, 8), "png");
                        return png.left(png.size() - 12);
                    },
                    "PNG file is truncated"},
        HostileCase{"truncated_jpeg",
                    [] {
                        const QByteArray jpeg = encode(noise(256, 256), "jpeg", 90);
                        return jpeg.left(jpeg.size() * 6 / 10);
                    },
                    "JPEG file is truncated"},
        HostileCase{"jpeg_cut_in_its_scan_without_end",
                    [] {
                        const QByteArray jpeg = encode(noise(256, 256), "jpeg", 90);
                        return jpeg.left(jpeg.size() - 600);
                    },
                    "JPEG file is truncated"},
        HostileCase{"jpeg_headers_only", [] { return QByteArray("\xff\xd8\xff\xd9", 4); },
                    "JPEG file holds no image data"},
        HostileCase{"png_claims_100000_square",
                    [] { return pngHeader(100000, 100000) + kIdatIend; }, "100000 × 100000 pixels"},
        HostileCase{"png_claims_20000_square", [] { return pngHeader(20000, 20000) + kIdatIend; },
                    "20000 × 20000 pixels"},
        HostileCase{"huge_ancillary_chunk_claim",
                    [] {
                        // libpng's crasher shape: a text chunk declaring ~1 GiB in a tiny file.
                        return pngHeader(1, 1) + pngChunk("tEXt", "Comment", 0x40000000);
                    },
                    "'tEXt' chunk claims 1073741824 bytes"},
        HostileCase{"oversized_ancillary_chunk",
                    [] {
                        return pngHeader(1, 1) + pngChunk("zTXt", QByteArray(17 << 20, 'z')) +
                               kIdatIend;
                    },
                    "oversized 'zTXt' chunk"},
        HostileCase{"truncated_gif",
                    [] {
                        const QByteArray gif = fixture("noise.gif");
                        return gif.left(gif.size() / 2);
                    },
                    "GIF file is truncated"},
        HostileCase{"gif_without_image",
                    [] { return fixture("noise.gif").left(13 + 768) + char(0x3b); },
                    "GIF file holds no image data"},
        HostileCase{"truncated_bmp",
                    [] {
                        const QByteArray bmp = encode(noise(64, 64), "bmp");
                        return bmp.left(bmp.size() / 2);
                    },
                    "BMP file is truncated"},
        HostileCase{"truncated_rle_bmp",
                    [] {
                        const QByteArray bmp = fixture("noise_rle8.bmp");
                        return bmp.left(bmp.size() * 3 / 4);
                    },
                    "BMP file is truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that decode in full: the pixel cap bounds memory, so a long side alone is no reason to
// refuse, and a JPEG that only lacks its end marker is complete.
TEST(Decode, AcceptsAJpegThatOnlyLacksItsEndMarker) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(progressive);
            ASSERT_TRUE(writer.write(noise(96, 64)));
        }
        ASSERT_TRUE(jpeg.endsWith("\xff\xd9"));
        const auto complete = decodeImage(jpeg);
        const auto withoutEnd = decodeImage(jpeg.left(jpeg.size() - 2));
        ASSERT_TRUE(complete.ok()) << complete.error().toStdString();
        ASSERT_TRUE(withoutEnd.ok()) << withoutEnd.error().toStdString();
        EXPECT_EQ((*withoutEnd)->pixels(), (*complete)->pixels());
    }
}

TEST(Decode, ScalesASideLongerThan32768) {
    const auto image = decodeImage(encode(halves(40000, 8), "png"));
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    EXPECT_EQ((*image)->size(), QSize(8192, 2)); // the default cap
    EXPECT_TRUE(near(colourAt(*image, 0.1, 0.5), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(*image, 0.9, 0.5), Qt::blue, 0));
}

// ---- Bombs: tiny files that declare a huge image ---------------------------------------------

// Each is refused before the big allocation or read row by row to the cap; either way fast and
// small (peak memory is measured outside the tests, with /usr/bin/time).
struct BombCase {
    const char* file;
    QSize size;         // decoded size, or empty when refused
    const char* reason; // part of the refusal
};

void PrintTo(const BombCase& c, std::ostream* os) {
    *os << c.file;
}

class Bombs : public ::testing::TestWithParam<BombCase> {};

TEST_P(Bombs, AreRefusedOrCappedWithoutTheirFullSizeInMemory) {
    const auto& c = GetParam();
    const QByteArray bytes = fixture((std::string("bombs/") + c.file).c_str());
    ASSERT_FALSE(bytes.isEmpty()) << c.file;
    const auto image = decodeImage(bytes);
    if (c.size.isEmpty()) {
        ASSERT_FALSE(image.ok()) << c.file;
        EXPECT_TRUE(image.error().contains(QString::fromUtf8(c.reason)))
            << image.error().toStdString();
    } else {
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_EQ((*image)->size(), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bombs,
    ::testing::Values(
        // 35 bytes, a 1 × 1 frame on a 16000² logical screen, which the GIF reader allocates.
        BombCase{"gif_screen_16000.gif", {}, "16000 × 16000 pixels, and this GIF file would need"},
        // A screen of 0 × 0 takes the frame's size, here 16000²: decoded whole, so refused too.
        BombCase{"gif_zero_screen_16000_frame.gif", {}, "16000 × 16000 pixels, and this GIF"},
        // Found by the fuzzer: a screen 0 wide and 4097 high with a 64769 × 1 frame at x = 2,
        // for which the reader allocates a 64771 × 4097 screen.
        BombCase{"gif_zero_width_fuzzed.gif", {}, "64771 × 4097 pixels"},
        // The screen's size, not the frame's, is what comes out.
        BombCase{"gif_screen_4000x3000.gif", {4000, 3000}, ""},
        // 1 KB of RLE8 codes for a 16384² picture.
        BombCase{"bmp_rle8_16384.bmp", {}, "16384 × 16384 pixels, and this BMP file would need"},
        // A progressive header claiming 16384²: its coefficients alone would take 768 MB.
        BombCase{"jpeg_progressive_16384.jpg", {}, "progressive JPEG file would need 768 MB"},
        // Interlaced rows cannot be averaged as they come: 8192² is decoded whole, so refused.
        BombCase{"png_interlaced_grey8_8192.png", {}, "interlaced PNG file would need 512 MB"},
        // 255 KB of zeros that inflate to 16384² grey: read row by row, averaged to the cap.
        BombCase{"png_grey8_16384.png", {8192, 8192}, ""}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(Decode, RowByRowScalingAveragesColourByAlpha) {
    // Opaque red beside transparent green: the average is half-transparent pure red, never a
    // muddy mix with the invisible green. 16-bit samples stay 16-bit.
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA64}) {
        QImage image(4096, 2, format);
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, 0, x % 2 ? QColor(255, 0, 0, 255) : QColor(0, 255, 0, 0));
            image.setPixelColor(x, 1, x % 2 ? QColor(255, 0, 0, 255) : QColor(0, 255, 0, 0));
        }
        const auto decoded = decodeImage(encode(image, "png"), kAsked);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_EQ((*decoded)->size(), QSize(2048, 1));
        EXPECT_EQ((*decoded)->isDeep(), format == QImage::Format_RGBA64);
        const QColor c = (*decoded)->pixels().pixelColor(1000, 0);
        EXPECT_EQ(c.red(), 255);
        EXPECT_EQ(c.green(), 0);
        EXPECT_NEAR(c.alpha(), 128, 1);
    }
}

// ---- The views' copy of a large image ----------------------------------------------------------

// The copy the live views draw from is the image a decode capped at 2048 gives: the same boxes,
// the same rounding, colour weighted by alpha. An image within 2048 is its own copy.
TEST(ViewImage, IsTheDecodeCappedAt2048) {
    struct Case {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {{4100, 30}, QImage::Format_RGBA8888}, // translucent colour, boxes of 2 and 3 columns
        {{3001, 130}, QImage::Format_Grayscale16},
        {{20, 6000}, QImage::Format_RGBA64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage px(c.size, c.format);
        for (int y = 0; y < px.height(); ++y)
            for (int x = 0; x < px.width(); ++x)
                px.setPixelColor(x, y,
                                 QColor::fromRgba64(quint16(x * 977 + y * 131), quint16(y * 2741),
                                                    quint16((x ^ y) * 613),
                                                    quint16(0x8000 + (x * y) % 0x8000)));
        const QByteArray png = encode(px, "png");
        const auto full = decodeImage(png);
        const auto capped = decodeImage(png, 2048);
        ASSERT_TRUE(full.ok() && capped.ok());
        ASSERT_EQ((*full)->size(), c.size);
        const ImageRef view = viewImageOf(*full);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->size(), (*capped)->size());
        EXPECT_TRUE(view->pixels() == (*capped)->pixels());
    }
    const auto small = decodeImage(encode(halves(2048, 10), "png"));
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(viewImageOf(*small), *small);
}

TEST(Decode, RunsConcurrentlyOnThePool) {
    const QByteArray png = encode(halves(3000, 100), "png");
    const QByteArray jpeg = encode(halves(100, 3000), "jpeg", 90);
    QList<QFuture<Result<ImageRef>>> runs;
    for (int i = 0; i < 8; ++i)
        runs << QtConcurrent::run([&, i] { return decodeImage(i % 2 ? png : jpeg, kAsked); });
    for (int i = 0; i < runs.size(); ++i) {
        const auto image = runs[i].result();
        ASSERT_TRUE(image.ok()) << image.error().toStdString();
        EXPECT_EQ((*image)->size(), i % 2 ? QSize(2048, 68) : QSize(68, 2048));
    }
}

} // namespace
} // namespace veltrane
