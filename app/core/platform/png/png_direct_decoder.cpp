#include "platform/png/png_direct_decoder.h"

#include <QtEndian>
#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool isCritical(const std::uint8_t* type) {
    return (type[0] & 0x20) == 0;
}

// Undoes one row's filter in place; `up` is the previous unfiltered row (zeros above the first).
// The left neighbours stay in registers (a store followed by a load of the same byte costs
// several cycles a byte), and rows never overlap, which the loops over `up` need told.
// False for an unknown filter type, which the reader treats as damage.
template <std::size_t Bpp>
bool unfilterRow(std::uint8_t type, std::uint8_t* __restrict row, const std::uint8_t* __restrict up,
                 std::size_t n) {
    std::uint8_t left[Bpp] = {}, upLeft[Bpp] = {};
    switch (type) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = 0; i < n; i += Bpp)
            for (std::size_t k = 0; k < Bpp; ++k)
                row[i + k] = left[k] = std::uint8_t(row[i + k] + left[k]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = std::uint8_t(row[i] + up[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < n; i += Bpp)
            for (std::size_t k = 0; k < Bpp; ++k)
                row[i + k] = left[k] =
                    std::uint8_t(row[i + k] + ((unsigned(left[k]) + up[i + k]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k) {
                const int a = left[k], b = up[i + k], c = upLeft[k];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                row[i + k] = left[k] = std::uint8_t(row[i + k] + predicted);
                upLeft[k] = std::uint8_t(b);
            }
        }
        return true;
    default:
        return false;
    }
}

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() {
        if (d)
            libdeflate_free_decompressor(d);
    }
};

} // namespace

std::optional<QImage> decodeGreyPngDirect(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t size = std::size_t(bytes.size());
    if (size < 8 + 25 || std::memcmp(data + 12, "IHDR", 4) != 0 || be32(data + 8) != 13)
        return std::nullopt;
    const std::uint8_t* header = data + 16;
    const std::uint32_t width = be32(header), height = be32(header + 4);
    const int depth = header[8];
    // Grey (colour type 0) at 8 or 16 bits, not interlaced.
    if (header[9] != 0 || (depth != 8 && depth != 16) || header[12] != 0 || width == 0 ||
        height == 0 || width > 0x7fffffu || height > 0x7fffffu)
        return std::nullopt;

    // The image data: one unbroken run of IDAT chunks. A transparent grey (tRNS), an orientation
    // (eXIf, which the reader turns upright) or an unknown critical chunk is left to the full
    // reader.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> parts;
    std::size_t compressed = 0;
    bool runOver = false;
    for (std::size_t pos = 8 + 25; pos + 12 <= size;) {
        const std::uint32_t length = be32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        if (length > size - pos - 12)
            return std::nullopt;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (runOver)
                return std::nullopt;
            parts.emplace_back(type + 4, std::size_t(length));
            compressed += length;
        } else {
            if (!parts.empty())
                runOver = true;
            if (isCritical(type) || std::memcmp(type, "tRNS", 4) == 0 ||
                std::memcmp(type, "eXIf", 4) == 0)
                return std::nullopt;
        }
        pos += 12 + std::size_t(length);
    }
    if (parts.empty())
        return std::nullopt;

    const std::size_t bpp = std::size_t(depth / 8);
    const std::size_t rowBytes = std::size_t(width) * bpp;
    const std::size_t lineBytes = rowBytes + 1;
    const std::size_t rawBytes = lineBytes * height;

    QImage image(int(width), int(height),
                 depth == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[rawBytes]);
    if (!raw)
        return std::nullopt;
    QByteArray joined; // the stream is split over several chunks: one copy makes it whole
    const std::uint8_t* stream = parts.front().first;
    if (parts.size() > 1) {
        joined.reserve(qsizetype(compressed));
        for (const auto& [p, n] : parts)
            joined.append(reinterpret_cast<const char*>(p), qsizetype(n));
        stream = reinterpret_cast<const std::uint8_t*>(joined.constData());
    }
    Decompressor inflater;
    std::size_t used = 0;
    // Exactly the image's bytes, checksum included; anything else (too short, too long, trailing
    // data) goes to the full reader, which knows how to word it.
    if (!inflater.d ||
        libdeflate_zlib_decompress_ex(inflater.d, stream, compressed, raw.get(), rawBytes, &used,
                                      nullptr) != LIBDEFLATE_SUCCESS ||
        used != compressed)
        return std::nullopt;

    std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::uint8_t* up = zeros.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = raw.get() + std::size_t(y) * lineBytes;
        std::uint8_t* row = line + 1;
        if (!(bpp == 1 ? unfilterRow<1>(line[0], row, up, rowBytes)
                       : unfilterRow<2>(line[0], row, up, rowBytes)))
            return std::nullopt;
        up = row;
        uchar* out = image.scanLine(int(y));
        if (depth == 8) {
            std::memcpy(out, row, rowBytes);
        } else {
            qFromBigEndian<quint16>(row, qsizetype(width), out); // the file's order to ours
        }
    }
    return image;
}

QSize pngStoredSize(const QByteArray& bytes) {
    if (bytes.size() < 8 + 25)
        return {};
    const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 16;
    const std::uint32_t width = be32(header), height = be32(header + 4);
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(int(width), int(height));
}

} // namespace veltrane
