// The decoders held to their limits by files crafted byte by byte: image data broken by another
// chunk, the box average of the row-by-row decode, sizes whose pixel count does not fit 32 bits,
// and the GIF reader's work memory at the edge of the budget. Expected values are worked out by
// hand in the comments.
#include "platform/images/image_codec.h"
#include "platform/png/png_direct_decoder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// ---- Building files --------------------------------------------------------------------------

QByteArray be16(int v) {
    return QByteArray(1, char(v >> 8)) + char(v & 0xff);
}

QByteArray be32(quint32 v) {
    return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

QByteArray le16(int v) {
    return QByteArray(1, char(v & 0xff)) + char(v >> 8);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body +
           be32(quint32(libdeflate_crc32(0, body.constData(), size_t(body.size()))));
}

QByteArray zlibOf(const QByteArray& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 9),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

enum ColourType { kGrey = 0, kRgb = 2, kRgba = 6 };

int channelsOf(int colourType) {
    return colourType == kGrey ? 1 : colourType == kRgb ? 3 : 4;
}

struct PngShape {
    int width, height;
    int colourType = kGrey;
    int depth = 8;
    bool interlaced = false;
};

QByteArray pngSignatureAndHeader(const PngShape& s) {
    const QByteArray ihdr = be32(quint32(s.width)) + be32(quint32(s.height)) + char(s.depth) +
                            char(s.colourType) + QByteArray(2, '\0') + char(s.interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// Unfiltered rows of samples (big-endian at 16 bits) from sample(x, y, channel).
QByteArray rawRows(const PngShape& s, const std::function<int(int, int, int)>& sample) {
    QByteArray raw;
    const int channels = channelsOf(s.colourType);
    for (int y = 0; y < s.height; ++y) {
        raw += char(0); // filter type None
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < channels; ++c)
                raw += s.depth == 16 ? be16(sample(x, y, c)) : QByteArray(1, char(sample(x, y, c)));
    }
    return raw;
}

// The image data in IDAT chunks cut at `cuts` (offsets into the zlib stream), with `between`
// placed before each chunk after the first.
QByteArray pngOf(const PngShape& s, const QByteArray& raw, const std::vector<int>& cuts = {},
                 const QByteArray& between = {}) {
    const QByteArray stream = zlibOf(raw);
    QByteArray png = pngSignatureAndHeader(s);
    int from = 0;
    for (int cut : cuts) {
        png += pngChunk("IDAT", stream.mid(from, cut - from)) + between;
        from = cut;
    }
    return png + pngChunk("IDAT", stream.mid(from)) + pngChunk("IEND", {});
}

// A GIF whose logical screen is width × height, holding one 1 × 1 frame: the classic 35-byte GIF
// with another screen size.
QByteArray gifWithScreen(int width, int height) {
    return QByteArray("GIF89a") + le16(width) + le16(height) +
           QByteArray("\x80\0\0" // global colour table of 2 entries
                      "\0\0\0\xff\xff\xff"
                      "\x2c\0\0\0\0\x01\0\x01\0\0" // the frame: at 0, 0, 1 × 1
                      "\x02\x02\x44\x01\0"         // LZW: clear, index 0, end
                      "\x3b",
                      25);
}

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sample `channel` of the decoded pixel: RGBA8888 for 8-bit sources, Grayscale16 or RGBA64 for
// 16-bit ones.
int sampleAt(const ImageRef& image, int x, int y, int channel) {
    const QImage& p = image->pixels();
    switch (p.format()) {
    case QImage::Format_Grayscale16:
        return reinterpret_cast<const quint16*>(p.constScanLine(y))[x];
    case QImage::Format_RGBA64:
        return reinterpret_cast<const quint16*>(p.constScanLine(y))[4 * x + channel];
    case QImage::Format_RGBA8888:
        return p.constScanLine(y)[4 * x + channel];
    default:
        ADD_FAILURE() << "unexpected format " << int(p.format());
        return -1;
    }
}

// ---- Image data interrupted by another chunk -------------------------------------------------

// The image data of a PNG is one unbroken run of IDAT chunks. Cut apart by another chunk before
// its end, the file is damaged on every road: the direct grey decoder leaves it (and Qt's reader
// refuses it), and libpng stops the row-by-row decode. Split into chunks that follow each other,
// the same stream is sound.
struct Road {
    const char* name;
    PngShape shape;
    int maxSide; // below the longer side: read row by row, averaged down
};

void PrintTo(const Road& r, std::ostream* os) {
    *os << r.name;
}

const Road kRoads[] = {
    {"GreyDirect", {16, 12, kGrey, 8}, kDefaultMaxSide},
    {"Grey16Direct", {16, 12, kGrey, 16}, kDefaultMaxSide},
    {"ColourByQtsReader", {16, 12, kRgb, 8}, kDefaultMaxSide},
    {"GreyRowByRow", {16, 12, kGrey, 8}, 8},
    {"ColourRowByRow", {16, 12, kRgba, 8}, 8},
};

class BrokenImageData : public ::testing::TestWithParam<Road> {};

TEST_P(BrokenImageData, IsRefusedWhileAdjacentChunksDecode) {
    const Road& road = GetParam();
    const QByteArray raw = rawRows(road.shape, [](int x, int y, int c) {
        return c == 3 ? 255 : (x * 37 + y * 11 + c * 71) % 251; // opaque where there is alpha
    });
    const int streamLength = int(zlibOf(raw).size());
    ASSERT_GT(streamLength, 40);

    const auto whole = decodeImage(pngOf(road.shape, raw), road.maxSide);
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    if (road.maxSide >= road.shape.width) { // as stored
        EXPECT_EQ(sampleAt(*whole, 5, 3, 0), (5 * 37 + 3 * 11) % 251);
    }
    const auto split = decodeImage(pngOf(road.shape, raw, {5, streamLength / 2}), road.maxSide);
    ASSERT_TRUE(split.ok()) << split.error().toStdString();
    EXPECT_EQ((*split)->pixels(), (*whole)->pixels());

    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0between", 15));
    for (int cut : {2, streamLength / 2, streamLength - 5}) {
        SCOPED_TRACE(cut);
        const auto broken = decodeImage(pngOf(road.shape, raw, {cut}, text), road.maxSide);
        ASSERT_FALSE(broken.ok());
        EXPECT_TRUE(broken.error().contains("PNG file")) << broken.error().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, BrokenImageData, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// The direct decoder itself: adjacent chunks are joined, a broken run is left to Qt's reader.
TEST(BrokenImageData, DirectDecoderLeavesABrokenRunToTheFullReader) {
    const PngShape shape{16, 12, kGrey, 8};
    const QByteArray raw = rawRows(shape, [](int x, int y, int) { return x * 13 + y; });
    const int streamLength = int(zlibOf(raw).size());
    const auto split = decodeGreyPngDirect(pngOf(shape, raw, {streamLength / 2}));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->pixel(5, 3) & 0xff, 5 * 13 + 3);
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0between", 15));
    EXPECT_FALSE(decodeGreyPngDirect(pngOf(shape, raw, {streamLength / 2}, text)).has_value());
}

// ---- The box average of the row-by-row decode ------------------------------------------------

// A PNG larger than the cap is read row by row; each output pixel is the mean of its box of source
// pixels, rounded half away from zero (all samples are positive: halves go up). Colour is averaged
// weighted by alpha, alpha plainly.
struct BoxCase {
    const char* name;
    PngShape shape;
    int maxSide;
    std::function<int(int, int, int)> sample;              // the source
    QSize size;                                            // the decoded size
    std::vector<std::vector<std::array<int, 4>>> expected; // rows of pixels; grey: one sample
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

// Rows of 6 grey samples for the rounding of quarters:
//   10 10 | 11 10 | 11 11
//   10 11 | 10 11 | 10 11
int quarters(int x, int y, int) {
    static const int rows[2][6] = {{10, 10, 11, 10, 11, 11}, {10, 11, 10, 11, 10, 11}};
    return rows[y][x];
}

// 5 × 3 grey to 4 × 2: columns [0,1) [1,2) [2,3) [3,5), rows [0,1) and [1,3).
int uneven(int x, int y, int) {
    static const int rows[3][5] = {{0, 10, 20, 30, 41}, {1, 11, 21, 31, 40}, {2, 12, 22, 32, 40}};
    return rows[y][x];
}

// 16-bit grey, two boxes of 2 × 2.
int deep(int x, int y, int) {
    static const int rows[2][4] = {{1000, 1001, 60000, 60001}, {1000, 1000, 60001, 60000}};
    return rows[y][x];
}

// RGBA, two boxes of 2 × 2: the first half opaque and half clear, the second faint.
int weighted(int x, int y, int c) {
    static const int px[2][4][4] = {
        {{100, 0, 0, 255}, {101, 0, 0, 255}, {50, 60, 70, 1}, {51, 60, 70, 1}},
        {{7, 200, 9, 0}, {3, 3, 3, 0}, {50, 61, 70, 3}, {250, 250, 250, 0}},
    };
    return px[y][x][c];
}

const BoxCase kBoxCases[] = {
    // Sums 41, 42, 43 over 4: 10.25 → 10, 10.5 → 11, 10.75 → 11.
    {"QuartersRound", {6, 2, kGrey, 8}, 3, quarters, {3, 1}, {{{10}, {11}, {11}}}},
    // Row 0: 0, 10, 20, (30 + 41) / 2 = 35.5 → 36. Rows 1–2: 1.5 → 2, 11.5 → 12, 21.5 → 22,
    // (31 + 40 + 32 + 40) / 4 = 35.75 → 36.
    {"UnevenBoxes",
     {5, 3, kGrey, 8},
     4,
     uneven,
     {4, 2},
     {{{0}, {10}, {20}, {36}}, {{2}, {12}, {22}, {36}}}},
    // 4001 / 4 = 1000.25 → 1000; 240002 / 4 = 60000.5 → 60001.
    {"SixteenBits", {4, 2, kGrey, 16}, 2, deep, {2, 1}, {{{1000}, {60001}}}},
    // First box: alpha 510 / 4 = 127.5 → 128; red (100 + 101)·255 / 510 = 100.5 → 101, the clear
    // pixels' colours count for nothing. Second box: alpha 5 / 4 = 1.25 → 1; red (50 + 51 + 3·50) /
    // 5 =
    // 50.2 → 50, green (60 + 60 + 3·61) / 5 = 60.6 → 61, blue 70.
    {"AlphaWeighted", {4, 2, kRgba, 8}, 2, weighted, {2, 1}, {{{101, 0, 0, 128}, {50, 61, 70, 1}}}},
};

class BoxAverage : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxAverage, RoundsEachBoxsMeanHalfAwayFromZero) {
    const BoxCase& c = GetParam();
    const auto image = decodeImage(pngOf(c.shape, rawRows(c.shape, c.sample)), c.maxSide);
    ASSERT_TRUE(image.ok()) << image.error().toStdString();
    ASSERT_EQ((*image)->size(), c.size);
    const int channels = c.shape.colourType == kGrey ? 1 : 4;
    for (int y = 0; y < c.size.height(); ++y)
        for (int x = 0; x < c.size.width(); ++x)
            for (int k = 0; k < channels; ++k)
                EXPECT_EQ(sampleAt(*image, x, y, k), c.expected[size_t(y)][size_t(x)][size_t(k)])
                    << "pixel " << x << "," << y << " channel " << k;
    if (channels == 1 && c.shape.depth == 8) { // grey comes out as equal red, green and blue
        EXPECT_EQ(sampleAt(*image, 0, 0, 2), c.expected[0][0][0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxAverage, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sizes whose pixel count does not fit 32 bits --------------------------------------------

// Each header claims more pixels than 2^31; counted in 32 bits the product wraps to a small or
// negative number that passes any budget (65536 × 65537 = 2^32 + 65536 wraps to 65536). The
// refusal must name the real size.
struct HugeCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* reason;
};

void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray pngClaiming(PngShape shape) {
    return pngSignatureAndHeader(shape) + pngChunk("IDAT", zlibOf(QByteArray(64, '\0'))) +
           pngChunk("IEND", {});
}

// The progressive JPEG bomb with the size in its frame header replaced.
QByteArray progressiveJpegClaiming(int width, int height) {
    QByteArray jpeg = fixture("bombs/jpeg_progressive_16384.jpg");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    if (frame < 0)
        return {};
    jpeg.replace(frame + 5, 4, be16(height) + be16(width));
    return jpeg;
}

const HugeCase kHugeCases[] = {
    {"Png65536x65537",
     [] {
         return pngClaiming({65536, 65537});
     },
     "65536 × 65537 pixels; at most 268 million pixels"},
    // 2^32 exactly: 0 in 32 bits.
    {"Png65536x65536",
     [] {
         return pngClaiming({65536, 65536});
     },
     "65536 × 65536 pixels; at most 268 million pixels"},
    {"Png131072x32769",
     [] {
         return pngClaiming({131072, 32769});
     },
     "131072 × 32769 pixels; at most 268 million pixels"},
    // 4294836225, negative in 32 bits.
    {"Gif65535x65535", [] { return gifWithScreen(65535, 65535); },
     "65535 × 65535 pixels; at most 268 million pixels"},
    // The largest side Qt's JPEG reader takes: 65500² = 4290250000, negative in 32 bits.
    {"Jpeg65500x65500", [] { return progressiveJpegClaiming(65500, 65500); }, "65500 × 65500"},
    // Within the pixel cap, but the work memory is past 2^31 bytes: 16384² pixels at 8 bytes is
    // 2048 MB, and an interlaced 16-bit PNG at 16 bytes 4096 MB (2^32, 0 in 32 bits).
    {"GifWorkOf2GB", [] { return gifWithScreen(16384, 16384); },
     "16384 × 16384 pixels, and this GIF file would need 2048 MB"},
    {"InterlacedPngWorkOf4GB",
     [] {
         return pngClaiming({16384, 16384, kGrey, 16, true});
     },
     "16384 × 16384 pixels, and this interlaced PNG file would need 4096 MB"},
};

class HugeSize : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeSize, IsRefusedByItsRealSize) {
    const QByteArray bytes = GetParam().bytes();
    ASSERT_FALSE(bytes.isEmpty());
    const auto image = decodeImage(bytes);
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.error().contains(QString::fromUtf8(GetParam().reason)))
        << image.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Headers, HugeSize, ::testing::ValuesIn(kHugeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The GIF reader's work memory ------------------------------------------------------------

// Qt's GIF reader keeps the logical screen twice, 8 bytes a pixel, before the result is scaled to
// the cap. The budget is 320 MB: 8192 × 5120 screens take exactly that (8192 · 5120 · 8 =
// 335544320 bytes) and are read; one row more is 65536 bytes over, refused, and its message rounds
// the need up to 321 MB.
TEST(GifWorkMemory, AScreenAtTheBudgetIsReadAndOneRowMoreIsRefused) {
    const auto atBudget = decodeImage(gifWithScreen(8192, 5120));
    ASSERT_TRUE(atBudget.ok()) << atBudget.error().toStdString();
    EXPECT_EQ((*atBudget)->size(), QSize(8192, 5120)); // at its own size under the default cap
    const auto asked = decodeImage(gifWithScreen(8192, 5120), 2048);
    ASSERT_TRUE(asked.ok()) << asked.error().toStdString();
    EXPECT_EQ((*asked)->size(), QSize(2048, 1280));

    // Refused at every cap: the work memory is the screen's, whatever size comes out.
    for (const int cap : {kDefaultMaxSide, 2048}) {
        const auto over = decodeImage(gifWithScreen(8192, 5121), cap);
        ASSERT_FALSE(over.ok());
        EXPECT_EQ(over.error(),
                  QStringLiteral("the image is 8192 × 5121 pixels, and this GIF file "
                                 "would need 321 MB to decode; at most 320 MB are used "
                                 "for one image"));
    }
}

} // namespace
} // namespace veltrane
