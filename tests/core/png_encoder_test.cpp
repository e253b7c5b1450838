/*
 * Encodes generated images, then checks the result twice: a chunk walk reads the header and
 * compares CRCs with zlib, and Qt's PNG reader decodes the file for comparison with the source
 * pixels. Layout choice, bit depth, channel reduction, threading and piecewise output are tested
 * through the public encoding calls, while the Huffman segment writer is called directly and its
 * output inflated by zlib. Inputs come from a fixed hash or from formulas, so each run sees the
 * same bytes and a failure can be repeated. Many expected values are written out as constants, so
 * they don't depend on the encoder's own arithmetic. Parameter tables supply most cases, and their
 * name fields become part of the test names.
 */
#include "platform/png/png_encoder.h"
#include "platform/png/png_huffman.h"

#include <QBuffer>
#include <QFloat16>
#include <QImageReader>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

using veltrane::encodePng;
using veltrane::encodePngTo;
using veltrane::PngColour;
using veltrane::PngOptions;

namespace {

// PNG colour types as written in IHDR.
constexpr int kGrey = 0, kRgb = 2, kGreyAlpha = 4, kRgba = 6;

// Hashes three coordinates into repeatable noise. Unsigned arithmetic wraps by definition, so
// large products are fine. All-zero input gives 0, which is why callers can't count on noise at
// the very first sample.
std::uint32_t mix(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    std::uint32_t h = x * 73856093u ^ y * 19349663u ^ c * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// What the channels may hold, which decides the smallest layout that loses nothing. Colour and
// Grey leave alpha noisy; the other three make it full, so Exact8 is opaque too and its expected
// layout is RGB, not RGBA.
enum class Content { Colour, OpaqueColour, Grey, OpaqueGrey, Exact8 };

// Pixels that differ from their neighbours, so that every filter and every byte matters.
QImage pattern(QImage::Format format, QSize size, Content content) {
    QImage image(size, format);
    // Deep formats get 16-bit samples. The remaining formats are filled as one byte a sample,
    // either a single grey byte or four bytes in R, G, B, A order, so a new format must match one
    // of these layouts.
    const bool deep = format == QImage::Format_RGBA64 || format == QImage::Format_Grayscale16;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            std::uint32_t v[4];
            for (std::uint32_t c = 0; c < 4; ++c)
                v[c] = mix(x, y, c) & (deep ? 0xFFFF : 0xFF);
            // mix(0, 0, 0) is 0, which an 8-bit file can hold exactly. Without this pixel a 1x1
            // grey image would come out at depth 8 and miss the 16-bit row's expectation. 0x1234
            // has unequal bytes, so no 8-bit value widens to it.
            if (deep && x == 0 && y == 0)
                for (std::uint32_t c = 0; c < 4; ++c)
                    v[c] = 0x1234 + c; // needs all 16 bits, whatever the rest holds
            // Multiplying a byte by 257 repeats it in both halves: 0x1234 is cut to 0x34 and
            // becomes 0x3434. This has to follow the forced first pixel, otherwise that pixel
            // would still need 16 bits.
            if (content == Content::Exact8)
                for (auto& s : v)
                    s = (s & 0xFF) * 257;
            // Copies channel 0 over the other two colours and leaves alpha alone, so a translucent
            // grey keeps independent alpha noise.
            if (content == Content::Grey || content == Content::OpaqueGrey)
                v[1] = v[2] = v[0];
            if (content != Content::Colour && content != Content::Grey)
                v[3] = deep ? 0xFFFF : 0xFF;
            if (format == QImage::Format_Grayscale8) {
                image.scanLine(y)[x] = uchar(v[0]);
            } else if (format == QImage::Format_Grayscale16) {
                reinterpret_cast<quint16*>(image.scanLine(y))[x] = quint16(v[0]);
            } else if (deep) {
                // The offset is counted in 16-bit samples, four to a pixel, because the cast is
                // applied before the addition. The 8-bit branch below counts the same step in
                // bytes.
                auto* p = reinterpret_cast<quint16*>(image.scanLine(y)) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    p[c] = quint16(v[c]);
            } else {
                uchar* p = image.scanLine(y) + 4 * x;
                for (int c = 0; c < 4; ++c)
                    p[c] = uchar(v[c]);
            }
        }
    }
    return image;
}

// Reads the file with Qt's PNG reader, independently of the encoder. A failed read is recorded but
// doesn't stop the test, and the null image is returned, so callers that index pixels check the
// size first.
QImage decode(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    // The reader only borrows the buffer, so the buffer is declared first and outlives it.
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    return image;
}

// Fields read from IHDR. The colour type starts at -1, which no PNG uses, so a file without a
// header can't pass as grey, whose code is 0.
struct Header {
    int width = 0, height = 0, depth = 0, colourType = -1;
};

std::uint32_t be32(const QByteArray& b, qsizetype at) {
    // The step through uint8_t prevents sign extension: where char is signed, byte 0xFF would
    // otherwise turn into 0xFFFFFFFF and overwrite the higher bytes when the four are joined.
    auto u = [&](qsizetype i) { return std::uint32_t(std::uint8_t(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// Walks the chunks, checking each CRC with zlib and that only IHDR, IDAT and IEND appear, in
// that order; returns the header's fields.
Header checkStructure(const QByteArray& png) {
    // The checks here are EXPECT, since GoogleTest's ASSERT macros need a function returning void
    // and this one returns the header.
    Header h;
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    EXPECT_TRUE(png.startsWith(signature));
    std::string order;
    qsizetype at = 8;
    // A chunk takes 12 bytes besides its data: four each for length, type and CRC. The loop stops
    // when fewer remain, and the position check after it catches any leftover bytes.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        EXPECT_LE(at + 12 + qsizetype(length), png.size());
        const auto* typed = reinterpret_cast<const Bytef*>(png.constData() + at + 4);
        // The CRC covers the type and the data but not the length field, so it starts at the type
        // and runs for length + 4 bytes. The stored value follows the data, at offset 8 + length.
        EXPECT_EQ(crc32(0, typed, length + 4), be32(png, at + 8 + length)) << type.constData();
        if (type == "IHDR") {
            h.width = int(be32(png, at + 8));
            h.height = int(be32(png, at + 12));
            h.depth = std::uint8_t(png[at + 16]);
            h.colourType = std::uint8_t(png[at + 17]);
        }
        // Builds a short trace of the chunk order: IHDR adds "IH", a run of IDAT chunks adds a
        // single "D", and IEND adds "IE". An IDAT that comes after some other chunk would add a
        // second "D" and fail the comparison.
        order += type == "IDAT" ? (order.ends_with("D") ? "" : "D") : type.left(2).toStdString();
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(order, "IHDIE"); // IHDR, one or more IDAT, IEND
    return h;
}

// One source layout with the options to encode it and the header that must result. In this table
// bitDepth 0 goes with a depth that follows the content, while 16 forces it.
struct RoundTrip {
    const char* name;
    QImage::Format format;
    Content content;
    PngColour colour;
    int bitDepth;
    int expectedColourType;
    int expectedDepth;
};

// Pairs of rows separate the content from the options. Exact8 in RGBA64 comes out at depth 8 when
// bitDepth is 0 and at 16 when asked for, and an opaque image becomes RGB under Auto but stays
// RGBA on request.
const RoundTrip kRoundTrips[] = {
    {"Rgba8", QImage::Format_RGBA8888, Content::Colour, PngColour::Auto, 0, kRgba, 8},
    {"OpaqueRgba8IsRgb", QImage::Format_RGBA8888, Content::OpaqueColour, PngColour::Auto, 0, kRgb,
     8},
    {"GreyRgba8IsGrey", QImage::Format_RGBA8888, Content::OpaqueGrey, PngColour::Auto, 0, kGrey, 8},
    {"GreyTranslucentIsGreyAlpha", QImage::Format_RGBA8888, Content::Grey, PngColour::Auto, 0,
     kGreyAlpha, 8},
    {"OpaqueKeptAsRgba", QImage::Format_RGBA8888, Content::OpaqueColour, PngColour::Rgba, 0, kRgba,
     8},
    {"Grey8", QImage::Format_Grayscale8, Content::OpaqueGrey, PngColour::Auto, 0, kGrey, 8},
    {"Rgba8As16", QImage::Format_RGBA8888, Content::Colour, PngColour::Auto, 16, kRgba, 16},
    {"Grey8As16", QImage::Format_Grayscale8, Content::OpaqueGrey, PngColour::Auto, 16, kGrey, 16},
    {"Rgba16", QImage::Format_RGBA64, Content::Colour, PngColour::Auto, 0, kRgba, 16},
    {"OpaqueRgba16IsRgb", QImage::Format_RGBA64, Content::OpaqueColour, PngColour::Auto, 0, kRgb,
     16},
    {"GreyRgba16IsGrey", QImage::Format_RGBA64, Content::OpaqueGrey, PngColour::Auto, 0, kGrey, 16},
    {"GreyTranslucent16", QImage::Format_RGBA64, Content::Grey, PngColour::Auto, 0, kGreyAlpha, 16},
    {"Grey16", QImage::Format_Grayscale16, Content::OpaqueGrey, PngColour::Auto, 0, kGrey, 16},
    {"Rgba16HoldingEightBitsIs8", QImage::Format_RGBA64, Content::Exact8, PngColour::Auto, 0, kRgb,
     8},
    {"Rgba16HoldingEightBitsForced16", QImage::Format_RGBA64, Content::Exact8, PngColour::Auto, 16,
     kRgb, 16},
    {"PremultipliedInput", QImage::Format_ARGB32_Premultiplied, Content::Colour, PngColour::Auto, 0,
     kRgba, 8},
};

class PngRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTrip, QSize>> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixelsInTheExpectedLayout) {
    const auto& [c, size] = GetParam();
    QImage source;
    if (c.format == QImage::Format_ARGB32_Premultiplied) {
        // Translucent pixels after premultiplication; the file holds them unpremultiplied.
        source = pattern(QImage::Format_RGBA8888, size, c.content)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        source = pattern(c.format, size, c.content);
    }
    PngOptions options;
    options.colour = c.colour;
    options.bitDepth = c.bitDepth;
    const auto png = encodePng(source, options);
    ASSERT_TRUE(png.ok()) << png.error().toStdString();

    const Header h = checkStructure(*png);
    EXPECT_EQ(h.width, size.width());
    EXPECT_EQ(h.height, size.height());
    EXPECT_EQ(h.colourType, c.expectedColourType);
    EXPECT_EQ(h.depth, c.expectedDepth);

    // Widening 8 to 16 bits maps v to v·257, which is what Qt's own conversion does.
    const QImage::Format common =
        c.expectedDepth == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
    // The reference is made from the source as encoded, not from the original pattern.
    // Premultiplying rounds the colours of translucent pixels, so the values before it can't be
    // recovered and only the unpremultiplied result is a fair comparison.
    const QImage expected = source.convertToFormat(
        c.format == QImage::Format_ARGB32_Premultiplied ? QImage::Format_RGBA8888 : common);
    // Both sides are brought to one format because the decoder may return grey or RGB where the
    // source was RGBA. Neither conversion hides a loss: at depth 16 the comparison keeps 16 bits a
    // channel, and Exact8 values narrow exactly.
    EXPECT_EQ(decode(*png).convertToFormat(expected.format()), expected);
}

// Each layout is tried at three sizes. 1x1 has no left or upper neighbour for the filters to use.
// All three widths are odd, so 8-bit grey rows end in padding that QImage adds to reach a multiple
// of four bytes and that must not enter the file.
INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRoundTrips),
                                            ::testing::Values(QSize(1, 1), QSize(3, 7),
                                                              QSize(2049, 5))),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so the size is appended to the row's name, as in
                             // Grey8_3x7.
                             const QSize s = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(s.width()) + "x" + std::to_string(s.height());
                         });

// Dropping channels on request: alpha goes, colour stays as it was (straight alpha).
struct Reduction {
    const char* name;
    QRgb input; // as R, G, B, A below
    PngColour colour;
    int expected[4]; // decoded R, G, B, A
};

// GreyOfGreen shows that the result is rounded and not cut: 587 * 255 / 1000 is 149.685 and must
// give 150. In GreyAlphaKeepsAlpha the sum is 2990 + 11740 + 3420 = 18150, so grey is 18, with
// alpha 99 unchanged.
const Reduction kReductions[] = {
    {"RgbDropsAlpha", qRgba(10, 20, 30, 40), PngColour::Rgb, {10, 20, 30, 255}},
    // Luminance (299 R + 587 G + 114 B) / 1000, rounded, worked out by hand.
    {"GreyOfRed", qRgba(255, 0, 0, 255), PngColour::Grey, {76, 76, 76, 255}},
    {"GreyOfGreen", qRgba(0, 255, 0, 255), PngColour::Grey, {150, 150, 150, 255}},
    {"GreyOfBlue", qRgba(0, 0, 255, 255), PngColour::Grey, {29, 29, 29, 255}},
    {"GreyOfMixed", qRgba(200, 100, 50, 255), PngColour::Grey, {124, 124, 124, 255}},
    {"GreyAlphaKeepsAlpha", qRgba(10, 20, 30, 99), PngColour::GreyAlpha, {18, 18, 18, 99}},
};

class PngReduction : public ::testing::TestWithParam<Reduction> {};

TEST_P(PngReduction, WritesTheRequestedLayout) {
    const Reduction& c = GetParam();
    QImage source(2, 2, QImage::Format_RGBA8888);
    for (int i = 0; i < 4; ++i) {
        // Evaluated left to right, i / 2 picks the row before the multiplication. For i = 3 the
        // address is one full line plus 4 bytes, the lower right pixel.
        uchar* p = source.bits() + i / 2 * source.bytesPerLine() + (i % 2) * 4;
        p[0] = uchar(qRed(c.input));
        p[1] = uchar(qGreen(c.input));
        p[2] = uchar(qBlue(c.input));
        p[3] = uchar(qAlpha(c.input));
    }
    PngOptions options;
    options.colour = c.colour;
    const auto png = encodePng(source, options);
    ASSERT_TRUE(png.ok());
    const QImage decoded = decode(*png).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(decoded.size(), source.size());
    // Looks at the lower right pixel, the one with neighbours both to the left and above, so
    // filtering across a row and between rows must both be undone correctly to reach it.
    const uchar* p = decoded.constScanLine(1) + 4;
    EXPECT_EQ((std::array{int(p[0]), int(p[1]), int(p[2]), int(p[3])}),
              (std::array{c.expected[0], c.expected[1], c.expected[2], c.expected[3]}));
}

INSTANTIATE_TEST_SUITE_P(Requested, PngReduction, ::testing::ValuesIn(kReductions),
                         [](const auto& info) { return std::string(info.param.name); });

// The inputs sit on both sides of the rounding points. Taking just the high byte would turn 129
// into 0 and 386 into 1, where 1 and 2 are expected. 32767 / 257 is 127.498 and stays 127, while
// 32896 is exactly 128 * 257.
TEST(PngEncoder, NarrowingSixteenBitsRoundsToNearest) {
    // v / 257 rounded half up: 128 → 0.498, 129 → 0.502, 385 → 1.498, 386 → 1.502.
    const quint16 in[] = {0, 128, 129, 385, 386, 32767, 32896, 65535};
    const int out[] = {0, 0, 1, 1, 2, 127, 128, 255};
    QImage source(8, 1, QImage::Format_Grayscale16);
    std::copy(std::begin(in), std::end(in), reinterpret_cast<quint16*>(source.scanLine(0)));
    PngOptions options;
    options.bitDepth = 8;
    const auto png = encodePng(source, options);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(checkStructure(*png).depth, 8);
    const QImage decoded = decode(*png).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(decoded.size(), source.size());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(decoded.constScanLine(0)[i], out[i]) << "input " << in[i];
}

// 256 x 256 pixels hold each 16-bit value once, in order. Swapped bytes would show at the second
// pixel, which would read 256 instead of 1.
TEST(PngEncoder, SixteenBitGreyRampKeepsAllLevels) {
    QImage ramp(256, 256, QImage::Format_Grayscale16);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            reinterpret_cast<quint16*>(ramp.scanLine(y))[x] = quint16(y * 256 + x);
    const auto png = encodePng(ramp);
    ASSERT_TRUE(png.ok());
    const Header h = checkStructure(*png);
    EXPECT_EQ(h.depth, 16);
    EXPECT_EQ(h.colourType, kGrey);
    const QImage decoded = decode(*png).convertToFormat(QImage::Format_Grayscale16);
    ASSERT_EQ(decoded.size(), ramp.size());
    std::set<int> levels;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = reinterpret_cast<const quint16*>(decoded.constScanLine(y))[x];
            ASSERT_EQ(v, y * 256 + x);
            levels.insert(v);
        }
    EXPECT_EQ(levels.size(), 65536u);
}

// Alpha is x * 256 + y, the value of red with its two bytes exchanged, so it varies and forces
// RGBA. Where alpha is 0 the colours must still survive, because the whole image is compared with
// straight alpha.
TEST(PngEncoder, SixteenBitColourRampKeepsEveryChannel) {
    // Each channel runs through all 65536 values in its own order, so a byte swap in any
    // channel shows.
    QImage ramp(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int v = y * 256 + x;
            auto* p = reinterpret_cast<quint16*>(ramp.scanLine(y)) + 4 * x;
            p[0] = quint16(v);
            p[1] = quint16(65535 - v);
            p[2] = quint16(v ^ 0x5A5A);
            p[3] = quint16(x * 256 + y);
        }
    const auto png = encodePng(ramp);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(checkStructure(*png).colourType, kRgba);
    EXPECT_EQ(decode(*png).convertToFormat(QImage::Format_RGBA64), ramp);
}

// An image tall enough for many row bands, with noisy, repetitive and flat regions so that
// bands take different compression paths and refer back across band edges.
QImage mixedContent() {
    QImage image(600, 1500, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            uchar* p = row + 4 * x;
            for (int c = 0; c < 4; ++c) {
                // Both terms are cut to a byte, added as int and cut again on storing, so the
                // gradient wraps at 256. The four noisy low bits keep rows from repeating exactly.
                // Alpha varies here too, so the file needs all four channels.
                if (y < 500)
                    p[c] = uchar(mix(x, y, c) & 0x0F) + uchar(x / 3 + y / 5 + c * 40);
                else if (y < 1000)
                    p[c] = uchar(mix(x % 23, y % 4, c)); // repeats every 23 pixels
                else
                    p[c] = c == 3 ? 255 : uchar(60 + 30 * c);
            }
        }
    }
    return image;
}

// The same at 16 bits: the noisy rows need all 16 bits, the others hold 8-bit values widened.
QImage mixedContent16() {
    // Converting to RGBA64 writes each byte twice, 0x34 becoming 0x3434. The loop keeps the high
    // byte and puts noise in the low one. It counts samples, not pixels, hence 4 * width, and
    // stops at row 500 so the rest can still be held in 8 bits.
    QImage image = mixedContent().convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < 500; ++y) {
        auto* p = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int i = 0; i < 4 * image.width(); ++i)
            p[i] = quint16((p[i] & 0xFF00) | (mix(i, y, 7) & 0xFF));
    }
    return image;
}

// The parameter selects the 16-bit image when true and the 8-bit one when false.
class PngBands : public ::testing::TestWithParam<bool> {};

TEST_P(PngBands, ThreadCountDoesNotChangeTheFile) {
    const QImage image = GetParam() ? mixedContent16() : mixedContent();
    QByteArray first;
    for (int threads : {1, 2, 3, 8, 0}) {
        PngOptions options;
        options.threads = threads;
        const auto png = encodePng(image, options);
        ASSERT_TRUE(png.ok());
        // The single-threaded file becomes the reference and is the only one walked and decoded.
        // The others are compared with it byte for byte, which proves them equally valid without
        // decoding them again.
        if (first.isEmpty()) {
            first = *png;
            EXPECT_EQ(checkStructure(first).depth, GetParam() ? 16 : 8);
            EXPECT_EQ(decode(first).convertToFormat(image.format()), image);
        } else {
            EXPECT_EQ(*png, first) << threads << " threads";
        }
    }
}
// Handed over as made, the pieces are the file itself, in order; a sink that refuses a piece
// stops the encoding, is not called again, and the encoding fails.
TEST_P(PngBands, PiecesHandedOverMakeTheSameFile) {
    // The image is wrapped once, so the whole-file run and both piecewise runs encode the same
    // held pixels.
    const veltrane::ImageRef image =
        veltrane::Image::create(GetParam() ? mixedContent16() : mixedContent());
    PngOptions options;
    options.threads = 3;
    const auto whole = encodePng(image, options);
    ASSERT_TRUE(whole.ok());
    QByteArray pieces;
    int calls = 0;
    // This sink accepts every piece and counts it. It appends to the array and raises the counter
    // without a lock, so it relies on the encoder making its calls one at a time, whatever the
    // thread count.
    ASSERT_TRUE(encodePngTo(image, options, [&](const char* data, std::size_t size) {
                    pieces.append(data, qsizetype(size));
                    return ++calls > 0;
                }).ok());
    EXPECT_EQ(pieces, *whole);
    EXPECT_GT(calls, 3); // more than signature, header, one band and end

    int afterRefusal = 0;
    // The counter rises before the comparison, so calls 1 and 2 return true and call 3 returns
    // false. A fourth call would leave it at 4, which is how a piece handed over by another band
    // after the refusal would be noticed.
    const auto refused = encodePngTo(image, options, [&](const char*, std::size_t) {
        return ++afterRefusal <= 2; // signature and header taken, the first band refused
    });
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(afterRefusal, 3);
}
INSTANTIATE_TEST_SUITE_P(Depths, PngBands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sixteen" : "Eight"; });

// ---- Huffman-only deflate segments ----------------------------------------------------------

// Inflates a raw deflate stream with zlib; empty and false when zlib refuses it.
bool inflateRaw(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out) {
    z_stream z{};
    // Negative window bits tell zlib to expect bare deflate data with no header or checksum, and
    // 15 allows the full 32 KiB window.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    // One inflate call with Z_FINISH must have room for the entire output. 16 MiB is far above the
    // longest case of 600000 bytes, but a case beyond it would fail here even with a valid stream.
    out.assign(16 << 20, 0);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Reaching the end of the stream isn't enough: unread input would mean that a segment before
    // the last had already ended the stream, so the rest was ignored.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

// The function gives the byte at a position. The input is generated in full before it is split, so
// the split into segments can't alter the content.
struct HuffmanCase {
    const char* name;
    std::size_t length;
    std::function<std::uint8_t(std::size_t)> byte;
};

// Bytes whose counts follow the Fibonacci numbers: a plain Huffman code for them is 20+ bits
// deep, past deflate's 15.
std::uint8_t fibonacciByte(std::size_t i) {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> v;
        std::size_t a = 1, b = 1;
        // The swap runs before the addition, so a takes the values 1, 1, 2, 3, 5, 8 and so on up
        // to 46368 for the 24th symbol. Multiplying by 11 spreads the symbols over the byte range,
        // the last being 253.
        for (int symbol = 0; symbol < 24; ++symbol, std::swap(a, b), b += a)
            v.insert(v.end(), a, std::uint8_t(symbol * 11));
        return v;
    }();
    // The table holds 121392 bytes, so the 150000-byte case wraps round and reads its start again.
    return bytes[i % bytes.size()];
}

// EveryValue steps by 7, which is odd, so each aligned run of 256 positions contains all 256
// values once and leaves Huffman coding nothing to gain. In ChangingContent the divisor starts at
// 200, so it is never zero, and grows with the position, widening the range of values.
const HuffmanCase kHuffmanCases[] = {
    {"Empty", 0, [](std::size_t) { return std::uint8_t(0); }},
    {"OneByte", 1, [](std::size_t) { return std::uint8_t(200); }},
    {"OneValueRepeated", 5000, [](std::size_t) { return std::uint8_t(7); }},
    {"TwoValues", 3001, [](std::size_t i) { return std::uint8_t(i % 3 ? 0 : 255); }},
    {"EveryValue", 70000, [](std::size_t i) { return std::uint8_t(i * 7 + i / 256); }},
    {"Noise", 300000, [](std::size_t i) { return std::uint8_t(mix(std::uint32_t(i), 1, 2)); }},
    {"DeepCode", 150000, fibonacciByte},
    // Several blocks, the code changing from one to the next.
    {"ChangingContent", 600000,
     [](std::size_t i) {
         return std::uint8_t(i < 200000 ? i % 5 : mix(std::uint32_t(i), 3, 4) % (i / 1000));
     }},
};

class HuffmanSegment : public ::testing::TestWithParam<HuffmanCase> {};

// Segments joined as the encoder joins its bands: every one but the last ends on a byte, the last
// ends the stream; zlib must read back the bytes, each segment no larger than Huffman coding
// needs (the entropy bound plus tables and at most one bit a byte).
TEST_P(HuffmanSegment, InflatesToTheBytesWhenSegmentsAreJoined) {
    const HuffmanCase& c = GetParam();
    std::vector<std::uint8_t> data(c.length);
    for (std::size_t i = 0; i < c.length; ++i)
        data[i] = c.byte(i);
    for (const std::size_t parts : {std::size_t(1), std::size_t(3)}) {
        SCOPED_TRACE(parts);
        std::vector<std::uint8_t> stream;
        for (std::size_t p = 0; p < parts; ++p) {
            // Multiplying before dividing makes the ranges meet without gaps: 5000 bytes split at
            // 1666 and 3333. With one byte in three parts the first two are empty, so an empty
            // segment that doesn't end the stream is tested as well.
            const std::size_t from = c.length * p / parts, to = c.length * (p + 1) / parts;
            std::vector<std::uint8_t> segment;
            veltrane::png::huffmanOnlySegment(data.data() + from, to - from, p + 1 == parts,
                                              segment);
            // The limit is one extra bit a byte plus 400 bytes for tables and framing, so an empty
            // segment may take up to 400 bytes.
            EXPECT_LE(segment.size(), (to - from) * 9 / 8 + 400);
            stream.insert(stream.end(), segment.begin(), segment.end());
        }
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(inflateRaw(stream, back));
        EXPECT_TRUE(back == data);
    }
}
INSTANTIATE_TEST_SUITE_P(Inputs, HuffmanSegment, ::testing::ValuesIn(kHuffmanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every deep format the holder takes in, two pixels each, with the 16-bit values worked out by
// hand: raw 16-bit samples as written; floats f as round(65535 f); 10-bit samples v as
// (v << 6) | (v >> 4), the top bits repeated. The holder must keep them at 16 bits (float data
// of its own layout as it is) and the encoder must write a 16-bit file with the same values.
struct DeepCase {
    const char* name;
    QImage::Format format;
    QImage::Format held;
};

const DeepCase kDeepCases[] = {
    {"Rgba64", QImage::Format_RGBA64, QImage::Format_RGBA64},
    {"Rgbx64", QImage::Format_RGBX64, QImage::Format_RGBA64},
    {"Rgba64Premultiplied", QImage::Format_RGBA64_Premultiplied, QImage::Format_RGBA64},
    {"Grey16", QImage::Format_Grayscale16, QImage::Format_Grayscale16},
    {"Rgb30", QImage::Format_RGB30, QImage::Format_RGBA64},
    {"Bgr30", QImage::Format_BGR30, QImage::Format_RGBA64},
    {"A2Rgb30Premultiplied", QImage::Format_A2RGB30_Premultiplied, QImage::Format_RGBA64},
    {"A2Bgr30Premultiplied", QImage::Format_A2BGR30_Premultiplied, QImage::Format_RGBA64},
    {"Rgbx16F", QImage::Format_RGBX16FPx4, QImage::Format_RGBA64},
    {"Rgba16F", QImage::Format_RGBA16FPx4, QImage::Format_RGBA64},
    {"Rgba16FPremultiplied", QImage::Format_RGBA16FPx4_Premultiplied, QImage::Format_RGBA64},
    {"Rgbx32F", QImage::Format_RGBX32FPx4, QImage::Format_RGBA64},
    {"Rgba32F", QImage::Format_RGBA32FPx4, QImage::Format_RGBA32FPx4},
    {"Rgba32FPremultiplied", QImage::Format_RGBA32FPx4_Premultiplied, QImage::Format_RGBA64},
};

// Half floats and 16-bit integers both take 64 bits a pixel, so depth alone can't tell them apart.
// A new half-float format has to be added here, or its samples would be written as integers.
bool isHalfFloat(QImage::Format f) {
    return f == QImage::Format_RGBX16FPx4 || f == QImage::Format_RGBA16FPx4 ||
           f == QImage::Format_RGBA16FPx4_Premultiplied;
}

// How the samples are stored: 16 (grey), 32 (10-bit colour), 64 (16-bit colour), 128 (floats),
// 0 for half floats, which take 64 bits a pixel too.
int storage(QImage::Format f) {
    return isHalfFloat(f) ? 0 : QImage(1, 1, f).depth();
}

// Opaque pixels, so premultiplied and straight layouts hold the same values.
QImage deepPixels(QImage::Format format) {
    QImage image(2, 1, format);
    // These fractions are exact in half precision as well as in single, so both float layouts
    // share one set of expected values.
    const float floats[2][3] = {{0.25f, 0.75f, 0.125f}, {0.0f, 1.0f, 0.0625f}};
    const std::uint32_t tenBits[2][3] = {{0x100, 0x2AB, 0x3FF}, {0x001, 0x155, 0x000}};
    const quint16 raw[2][3] = {{0x1234, 0xABCD, 0x00FF}, {0xFF00, 0x0001, 0x8000}};
    for (int x = 0; x < 2; ++x) {
        uchar* line = image.scanLine(0);
        const auto* t = tenBits[x];
        switch (storage(format)) {
        case 16:
            reinterpret_cast<quint16*>(line)[x] = raw[x][0];
            break;
        case 32: {
            const bool bgr =
                format == QImage::Format_BGR30 || format == QImage::Format_A2BGR30_Premultiplied;
            // The top two bits are set for full alpha. The first pixel in RGB order is 0xC0000000
            // | 0x10000000 | 0xAAC00 | 0x3FF = 0xD00AAFFF; the BGR layouts exchange only the outer
            // two fields.
            reinterpret_cast<std::uint32_t*>(line)[x] =
                3u << 30 | (bgr ? t[2] : t[0]) << 20 | t[1] << 10 | (bgr ? t[0] : t[2]);
            break;
        }
        case 64:
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<quint16*>(line)[4 * x + c] = c < 3 ? raw[x][c] : 0xFFFF;
            break;
        case 128:
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<float*>(line)[4 * x + c] = c < 3 ? floats[x][c] : 1.0f;
            break;
        case 0:
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<qfloat16*>(line)[4 * x + c] = qfloat16(c < 3 ? floats[x][c] : 1.f);
        }
    }
    return image;
}

// Worked out from the same samples as deepPixels, so the two change together. For example 0x2AB
// gives 0xAAC0 | 0x2A = 0xAAEA, and 0.75 * 65535 = 49151.25 rounds to 0xBFFF. Grey repeats its one
// sample in three channels.
std::array<std::array<quint16, 3>, 2> expectedDeep(QImage::Format format) {
    switch (storage(format)) {
    case 16:
        return {{{0x1234, 0x1234, 0x1234}, {0xFF00, 0xFF00, 0xFF00}}};
    case 32:
        return {{{0x4010, 0xAAEA, 0xFFFF}, {0x0040, 0x5555, 0x0000}}};
    case 64:
        return {{{0x1234, 0xABCD, 0x00FF}, {0xFF00, 0x0001, 0x8000}}};
    default: // floats: 16384 = 0x4000, 49151 = 0xBFFF, 8192 = 0x2000, 4096 = 0x1000
        return {{{0x4000, 0xBFFF, 0x2000}, {0x0000, 0xFFFF, 0x1000}}};
    }
}

class DeepFormats : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepFormats, KeepSixteenBitsInTheHolderAndTheFile) {
    const DeepCase& c = GetParam();
    ASSERT_TRUE(veltrane::isDeepFormat(c.format));
    const veltrane::ImageRef held = veltrane::Image::create(deepPixels(c.format));
    EXPECT_EQ(held->pixels().format(), c.held);
    EXPECT_TRUE(held->isDeep());
    const auto png = encodePng(held);
    ASSERT_TRUE(png.ok()) << png.error().toStdString();
    EXPECT_EQ(checkStructure(*png).depth, 16);
    const QImage file = decode(*png);
    const auto expected = expectedDeep(c.format);
    for (int x = 0; x < 2; ++x) {
        // The held image and the decoded file are checked separately against the same numbers, so
        // a failure tells whether precision was lost on entering the holder or in encoding.
        for (const QImage* image : {&held->pixels(), &file}) {
            const QRgba64 p = image->pixelColor(x, 0).rgba64();
            EXPECT_EQ(
                (std::array<quint16, 4>{p.red(), p.green(), p.blue(), p.alpha()}),
                (std::array<quint16, 4>{expected[x][0], expected[x][1], expected[x][2], 0xFFFF}))
                << "pixel " << x << (image == &file ? " of the file" : " held");
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Formats, DeepFormats, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other half of the rule: a format wrongly reported as deep would pass the table above
// unnoticed, since that lists only deep ones.
TEST(DeepFormats, EightBitAndScreenFormatsAreNot) {
    for (const QImage::Format f :
         {QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8,
          QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Mono})
        EXPECT_FALSE(veltrane::isDeepFormat(f)) << int(f);
}

// Equal channels give back the same grey, because the luminance weights add up to 1000. The
// largest sample is 40 * 2 + 7 * 4 = 108, so nothing wraps, and the width of 5 leaves padding at
// the end of each source line.
TEST(PngEncoder, AcceptsAnImageHolder) {
    QImage grey(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            grey.scanLine(y)[x] = uchar(40 * y + 7 * x);
    // The holder widens grey to RGBA; the file is grey again.
    const auto png = encodePng(veltrane::Image::create(grey));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(checkStructure(*png).colourType, kGrey);
    EXPECT_EQ(decode(*png).convertToFormat(QImage::Format_Grayscale8), grey);
}

// Covers a null image, a null holder and a depth that PNG doesn't define. The 2x2 image is valid
// but its pixels are never set, so the refusal has to come from the options, and it must carry a
// message.
TEST(PngEncoder, RefusesWhatItCannotWrite) {
    EXPECT_FALSE(encodePng(QImage()).ok());
    EXPECT_FALSE(encodePng(veltrane::ImageRef()).ok());
    PngOptions twelveBits;
    twelveBits.bitDepth = 12;
    const auto png = encodePng(QImage(2, 2, QImage::Format_RGBA8888), twelveBits);
    ASSERT_FALSE(png.ok());
    EXPECT_FALSE(png.error().isEmpty());
}

} // namespace
