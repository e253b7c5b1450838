// Crafted files against the decoder's budgets: work that grows with a file's scans or its
// compressed data, metadata that decoders keep in memory, and damage that strikes in the middle of
// a row-by-row read. Kept files live under tests/fixtures/hostile/ (made by make.py there); the
// large ones are built here.
#include "platform/images/image_codec.h"
#include "platform/images/image_format_check.h"
#include "platform/png/png_stream_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <zlib.h>

namespace veltrane {
namespace {

QByteArray hostile(const char* name) {
    QFile f(QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/hostile/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::string text(const QString& s) {
    return s.toStdString();
}

// ---- Building crafted files ----------------------------------------------------------------

QByteArray be32(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body +
           be32(quint32(
               crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// One zlib stream of `parts`, each compressed in turn; `flushed` ends it without its end block,
// ready for more raw deflate bytes.
QByteArray zlibStream(const std::vector<std::pair<QByteArray, int>>& parts, bool flushed = false) {
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out;
    char buffer[1 << 16];
    const auto pump = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const auto& [bytes, times] : parts)
        for (int i = 0; i < times; ++i)
            pump(bytes, Z_NO_FLUSH);
    pump({}, flushed ? Z_SYNC_FLUSH : Z_FINISH);
    deflateEnd(&z);
    return out;
}

struct PngShape {
    int width, height;
    int colourType; // 0 grey, 2 RGB, 6 RGBA
    bool interlaced;
};

int channels(int colourType) {
    return colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
}

// The image's filtered rows, all filter type 0 and sample values from a ramp.
QByteArray rawRows(const PngShape& s) {
    QByteArray raw;
    const auto rows = [&](int w, int h) {
        for (int y = 0; y < h; ++y) {
            raw.append('\0');
            for (int x = 0; x < w * channels(s.colourType); ++x)
                raw.append(char((x * 5 + y * 3) & 0xff));
        }
    };
    if (!s.interlaced) {
        rows(s.width, s.height);
        return raw;
    }
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) {
        const int w = s.width > p[0] ? (s.width - p[0] + p[2] - 1) / p[2] : 0;
        const int h = s.height > p[1] ? (s.height - p[1] + p[3] - 1) / p[3] : 0;
        if (w > 0 && h > 0)
            rows(w, h);
    }
    return raw;
}

QByteArray pngFile(const PngShape& s, const QByteArray& stream, const QByteArray& before = {}) {
    QByteArray header = be32(quint32(s.width)) + be32(quint32(s.height));
    header.append(char(8)).append(char(s.colourType)).append('\0').append('\0');
    header.append(char(s.interlaced ? 1 : 0));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + before +
           pngChunk("IDAT", stream) + pngChunk("IEND", {});
}

// The image, then `zeroMegabytes` of zeros in the same stream and a block of the reserved type:
// a decoder that inflated the whole tail would meet that damage at its end.
QByteArray pngWithTrailingZeros(const PngShape& s, int zeroBytes) {
    QByteArray stream = zlibStream({{rawRows(s), 1},
                                    {QByteArray(1 << 20, '\0'), zeroBytes >> 20},
                                    {QByteArray(zeroBytes & ((1 << 20) - 1), '\0'), 1}},
                                   /*flushed=*/true);
    stream.append('\x07');
    return pngFile(s, stream);
}

// ---- Damage inside a row-by-row read --------------------------------------------------------

// The decode fails in its third row, after the row decoder set up its averaging buffers; the
// sanitizer build reports them if the error's jump skips their release.
TEST(DamagedWidePng, IsRefusedAndLeavesNothingBehind) {
    const QByteArray bytes = hostile("png_damaged_wide_4096.png");
    ASSERT_FALSE(bytes.isEmpty());
    for (int i = 0; i < 3; ++i) {
        const auto image = decodeImage(bytes);
        ASSERT_FALSE(image.ok());
        EXPECT_TRUE(image.error().startsWith("the PNG file is damaged or incomplete"))
            << text(image.error());
    }
}

// ---- Compressed data after a PNG's image ---------------------------------------------------

struct TailCase {
    const char* name;
    PngShape shape;
};

void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

class PngTail : public ::testing::TestWithParam<TailCase> {};

// 64 MB of zeros after the image: refused with its reason, not inflated to the damage at its end.
TEST_P(PngTail, IsRefusedWithoutInflatingIt) {
    const auto image = decodeImage(pngWithTrailingZeros(GetParam().shape, 64 << 20));
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(text(image.error()),
              "the PNG file is damaged: compressed data goes on after its image");
}

// Some encoders pad their stream: up to 16 KB of compressed data after the image still decode,
// as before (8 MB of zeros are 8 KB).
TEST_P(PngTail, OfAFewKilobytesIsIgnored) {
    const PngShape& s = GetParam().shape;
    for (int zeros : {4000, 8 << 20}) {
        const auto image = decodeImage(pngWithTrailingZeros(s, zeros));
        ASSERT_TRUE(image.ok()) << zeros << ": " << text(image.error());
        EXPECT_EQ((*image)->size(), cappedSize(QSize(s.width, s.height), kDefaultMaxSide));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, PngTail,
    ::testing::Values(TailCase{"GreyQuickRoad", {8, 8, 0, false}}, // libdeflate, then Qt's reader
                      TailCase{"RgbQtReader", {8, 8, 2, false}},   // Qt's reader at full size
                      TailCase{"InterlacedQtReader", {8, 8, 6, true}}, // Qt's reader, whole
                      TailCase{"WideRowByRow", {4096, 3, 0, false}},   // the row decoder, scaled
                      TailCase{"WideRgbaRowByRow", {3000, 2, 6, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngTail, TheRowDecoderStopsByItselfAtEverySize) {
    const PngShape s{600, 4, 2, false};
    const QByteArray bytes = pngWithTrailingZeros(s, 64 << 20);
    for (const QSize target : {QSize(600, 4), QSize(300, 2)}) {
        const auto image = decodePngScaled(bytes, target);
        ASSERT_FALSE(image.ok()) << target.width();
        EXPECT_EQ(text(image.error()),
                  "the PNG file is damaged: compressed data goes on after its image");
    }
    const auto padded = decodePngScaled(pngWithTrailingZeros(s, 8 << 20), QSize(300, 2));
    ASSERT_TRUE(padded.ok()) << text(padded.error());
}

// The kept file: 150 KB, an 8 × 8 image and 150 MB of zeros after it.
TEST(PngTail, KeptFixtureIsRefused) {
    const auto image = decodeImage(hostile("png_trailing_zeros_8x8.png"));
    ASSERT_FALSE(image.ok());
    EXPECT_TRUE(image.error().contains("compressed data goes on after its image"))
        << text(image.error());
}

// ---- Metadata outside the budget -------------------------------------------------------------

const QString kMetadataRefusal =
    QStringLiteral(" file carries more than 16 MB of text, profiles and other metadata");

QByteArray jpegOf(const QImage& image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage flatGrey(int w, int h) {
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(128);
    return image;
}

// `count` segments of `marker` (full 64 KB ones) right after the start-of-image marker.
QByteArray withJpegSegments(const QByteArray& jpeg, char marker, int count) {
    QByteArray segment("\xff", 1);
    segment.append(marker).append("\xff\xff", 2).append(QByteArray(65533, 'c'));
    QByteArray out = jpeg.left(2);
    for (int i = 0; i < count; ++i)
        out += segment;
    return out + jpeg.mid(2);
}

struct SegmentCase {
    const char* name;
    char marker;
};

void PrintTo(const SegmentCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegMetadata : public ::testing::TestWithParam<SegmentCase> {};

// 256 full segments are 16 MB less 256 bytes; one more is over.
TEST_P(JpegMetadata, SixteenMegabytesAreReadAndMoreRefusedBeforeDecoding) {
    const QByteArray jpeg = jpegOf(flatGrey(16, 16));
    const QByteArray within = withJpegSegments(jpeg, GetParam().marker, 256);
    EXPECT_FALSE(checkImageStructure(ImageFormat::Jpeg, within));
    const auto image = decodeImage(within);
    ASSERT_TRUE(image.ok()) << text(image.error());
    EXPECT_EQ((*image)->size(), QSize(16, 16));

    const QByteArray over = withJpegSegments(jpeg, GetParam().marker, 257);
    const auto problem = checkImageStructure(ImageFormat::Jpeg, over);
    ASSERT_TRUE(problem);
    EXPECT_EQ(text(*problem), text("the JPEG" + kMetadataRefusal));
    const auto refused = decodeImage(withJpegSegments(jpeg, GetParam().marker, 2000)); // 130 MB
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(text(refused.error()), text("the JPEG" + kMetadataRefusal));
}

INSTANTIATE_TEST_SUITE_P(Segments, JpegMetadata,
                         ::testing::Values(SegmentCase{"Comments", '\xfe'},
                                           SegmentCase{"Exif", '\xe1'},
                                           SegmentCase{"Profile", '\xe2'},
                                           SegmentCase{"App13", '\xed'}),
                         [](const auto& info) { return std::string(info.param.name); });

QByteArray textChunks(int count, int bytes) {
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(bytes - 8, 't'));
    return chunks;
}

QByteArray zTextChunks(int count, int inflated) {
    const QByteArray compressed = zlibStream({{QByteArray(inflated, 'z'), 1}});
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += pngChunk("zTXt", "Comment" + QByteArray(2, '\0') + compressed);
    return chunks;
}

TEST(PngMetadata, SixteenMegabytesOfTextAreReadAndMoreRefusedBeforeDecoding) {
    const PngShape s{8, 8, 2, false};
    const QByteArray stream = zlibStream({{rawRows(s), 1}});
    const QByteArray within = pngFile(s, stream, textChunks(16, 1 << 20));
    EXPECT_FALSE(checkImageStructure(ImageFormat::Png, within));
    const auto image = decodeImage(within);
    ASSERT_TRUE(image.ok()) << text(image.error());

    const QString refusal = "the PNG" + kMetadataRefusal;
    const QByteArray over = pngFile(s, stream, textChunks(16, 1 << 20) + textChunks(1, 8));
    const auto problem = checkImageStructure(ImageFormat::Png, over);
    ASSERT_TRUE(problem);
    EXPECT_EQ(text(*problem), text(refusal));
    // Compressed text counts as it inflates: 20 chunks of 4 KB that would each take 1 MB.
    const QByteArray bomb = pngFile(s, stream, zTextChunks(20, 1 << 20));
    ASSERT_LT(bomb.size(), 200 << 10);
    const auto refused = decodeImage(bomb);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(text(refused.error()), text(refusal));
    // 130 MB of plain text chunks after the image data, where a reader meets them last.
    const QByteArray late =
        pngFile(s, stream).chopped(12) + textChunks(130, 1 << 20) + pngChunk("IEND", {});
    const auto lateRefused = decodeImage(late);
    ASSERT_FALSE(lateRefused.ok());
    EXPECT_EQ(text(lateRefused.error()), text(refusal));
}

// ---- Progressive JPEG scans ------------------------------------------------------------------

// A progressive refinement scan of the first component that codes nothing: the structure check
// counts its blocks, a decoder would pass over each of them.
QByteArray emptyScans(const QByteArray& jpeg, int count) {
    const qsizetype frame = jpeg.indexOf("\xff\xc2");
    EXPECT_GT(frame, 0);
    const char id = jpeg[frame + 10];
    QByteArray scan("\xff\xda\x00\x08\x01", 5);
    scan.append(id).append("\x00\x01\x3f\x10", 4).append(QByteArray(8, '\0'));
    QByteArray out = jpeg.chopped(2); // before the end marker
    for (int i = 0; i < count; ++i)
        out += scan;
    return out + jpeg.right(2);
}

int scansOf(const QByteArray& jpeg) {
    return int(jpeg.count("\xff\xda"));
}

// Exactly 1000 scans pass, 1001 are refused, whatever the image's size.
TEST(JpegScans, AtMostAThousandAreRead) {
    const QByteArray jpeg = jpegOf(flatGrey(16, 16), /*progressive=*/true);
    const int own = scansOf(jpeg);
    ASSERT_GT(own, 1);
    EXPECT_FALSE(checkImageStructure(ImageFormat::Jpeg, emptyScans(jpeg, 1000 - own)));
    const auto problem = checkImageStructure(ImageFormat::Jpeg, emptyScans(jpeg, 1001 - own));
    ASSERT_TRUE(problem);
    EXPECT_EQ(text(*problem), "the JPEG file has too many scans (more than 1000)");
}

// 4096² grey is 2^18 blocks: 256 scans over all of them are the 64 Mi block visits allowed.
TEST(JpegScans, AreBoundedByTheBlocksTheyGoOver) {
    const QByteArray jpeg = jpegOf(flatGrey(4096, 4096), /*progressive=*/true);
    const int own = scansOf(jpeg);
    const auto real = decodeImage(jpeg);
    ASSERT_TRUE(real.ok()) << text(real.error());
    EXPECT_EQ((*real)->size(), QSize(4096, 4096));
    EXPECT_FALSE(checkImageStructure(ImageFormat::Jpeg, emptyScans(jpeg, 256 - own)));
    const QString refusal = QStringLiteral(
        "the JPEG file has too many scans for a 4096 × 4096 image: it would take too long to "
        "decode");
    const auto problem = checkImageStructure(ImageFormat::Jpeg, emptyScans(jpeg, 257 - own));
    ASSERT_TRUE(problem);
    EXPECT_EQ(text(*problem), text(refusal));
    // What took 6.5 s: 999 refinement scans, far under the scan count's cap.
    const auto bomb = decodeImage(emptyScans(jpeg, 999 - own));
    ASSERT_FALSE(bomb.ok());
    EXPECT_EQ(text(bomb.error()), text(refusal));
}

// The kept file: 11000² grey and 999 scans, 40 s of decoding before the limit.
TEST(JpegScans, KeptBombIsRefused) {
    const auto image = decodeImage(hostile("jpeg_scans_11000.jpg"));
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(text(image.error()), "the JPEG file has too many scans for a 11000 × 11000 image: "
                                   "it would take too long to decode");
}

// ---- Image data too short for its size --------------------------------------------------------

// A flat 4096² grey JPEG, the least data a real one of that size has (each 8×8 block codes its DC
// difference), decodes; the same header with 64 bytes of its scan and an end marker would be
// filled with grey, hundreds of megabytes at full size, so it is refused at any cap, before
// decoding.
TEST(JpegData, TooShortForItsSizeIsRefusedAtEveryCap) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const QByteArray jpeg = jpegOf(flatGrey(4096, 4096), progressive);
        const auto real = decodeImage(jpeg);
        ASSERT_TRUE(real.ok()) << text(real.error());
        EXPECT_EQ((*real)->size(), QSize(4096, 4096));
        const qsizetype scan = jpeg.indexOf("\xff\xda");
        ASSERT_GT(scan, 0);
        const int header = (uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]);
        const QByteArray cut = jpeg.left(scan + 2 + header + 64) + QByteArray("\xff\xd9", 2);
        for (const int cap : {kDefaultMaxSide, 2048}) {
            const auto refused = decodeImage(cut, cap);
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(text(refused.error()),
                      QStringLiteral("the JPEG file is damaged: %1 bytes cannot hold a 4096 × "
                                     "4096 image")
                          .arg(cut.size())
                          .toStdString());
        }
    }
}

} // namespace
} // namespace veltrane
