/*
 * Works out how many bytes a PNG's image should inflate to and refuses a file whose compressed
 * data runs on well past that. pngRawBytes derives the expected count from the header fields
 * alone; checkPngDataLength then inflates the IDAT chunks against it, keeping totals and throwing
 * the samples away. inflatedLength does a similar count for one zlib buffer, up to a limit its
 * caller sets.
 */
#include "platform/png_data_length.h"

#include <QtEndian>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace veltrane {
namespace {

quint32 be32(const uchar* p) {
    return qFromBigEndian<quint32>(p);
}

// A row is one filter byte, then its pixels packed into whole bytes: 10 pixels at 1 bit give 1 +
// 17 / 8 = 3.
qint64 rowBytes(qint64 width, int bitsPerPixel) {
    return 1 + (width * bitsPerPixel + 7) / 8;
}

int channelsOf(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1; // grey, palette
    }
}

} // namespace

qint64 pngRawBytes(const QByteArray& bytes) {
    // The 8-byte signature and the 25-byte IHDR chunk; its fields begin at 16, after the chunk's
    // length and type.
    if (bytes.size() < 8 + 25)
        return 0;
    const auto* header = reinterpret_cast<const uchar*>(bytes.constData()) + 16;
    const qint64 width = be32(header), height = be32(header + 4);
    const int bitsPerPixel = header[8] * channelsOf(header[9]);
    if (header[12] == 0)
        return height * rowBytes(width, bitsPerPixel);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& p : kPasses) {
        // Rounds up, so a partly filled step counts: width 5 gives the second pass (5 - 4 + 7) / 8
        // = 1 column, width 4 gives none.
        const qint64 w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const qint64 h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
        // An empty pass has no rows in the stream, so not even filter bytes are counted.
        if (w > 0 && h > 0)
            total += h * rowBytes(w, bitsPerPixel);
    }
    return total;
}

std::optional<QString> checkPngDataLength(const QByteArray& bytes) {
    const qint64 raw = pngRawBytes(bytes);
    // One inflater serves every IDAT chunk, since together they carry a single zlib stream.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::vector<Bytef> scratch(64 << 10); // the samples are not needed, only their count
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    qint64 imageEnd = -1; // compressed bytes read when the image was complete
    bool surplus = false, ended = false;
    for (qsizetype pos = 8; !surplus && !ended && size - pos >= 12;) {
        const quint32 length = be32(data + pos);
        if (qsizetype(length) > size - pos - 12)
            break;
        const uchar* type = data + pos + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            z.next_in = const_cast<Bytef*>(type + 4);
            z.avail_in = length;
            while (z.avail_in > 0) {
                // Past the image, small steps: the count of what follows it stays close.
                z.next_out = scratch.data();
                z.avail_out = imageEnd < 0 ? uInt(scratch.size()) : 4096;
                const int status = inflate(&z, Z_NO_FLUSH);
                if (imageEnd < 0 && qint64(z.total_out) >= raw)
                    imageEnd = qint64(z.total_in);
                if (imageEnd >= 0 && qint64(z.total_in) - imageEnd > kPngSurplusBytes) {
                    surplus = true;
                    break;
                }
                if (status != Z_OK) {
                    ended = true; // the end, or damage: either way the decoder says what it is
                    break;
                }
            }
        }
        pos += 12 + qsizetype(length);
    }
    inflateEnd(&z);
    if (surplus)
        return pngSurplusMessage();
    return std::nullopt;
}

// Stops once the total passes `limit`, so a result above it only means "longer than that": with a
// limit of 100000 the count can reach 7 × 16384 = 114688. Damage or the end of the input leaves
// the count at what came out before.
qint64 inflatedLength(const uchar* data, size_t size, qint64 limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    Bytef scratch[16 << 10];
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(qMin<size_t>(size, 0xffffffffu));
    while (qint64(z.total_out) <= limit) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        if (inflate(&z, Z_NO_FLUSH) != Z_OK)
            break;
    }
    const qint64 total = qint64(z.total_out);
    inflateEnd(&z);
    return total;
}

QString pngSurplusMessage() {
    return QStringLiteral("the PNG file is damaged: compressed data goes on after its image");
}

} // namespace veltrane
