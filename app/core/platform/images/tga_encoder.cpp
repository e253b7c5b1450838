#include "platform/images/tga_encoder.h"

#include <cstring>
#include <new>
#include <vector>

namespace veltrane {

namespace {

constexpr int kMaxRun = 128;

void putLe16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// One row's pixels as the file stores them: grey, BGR or BGRA.
void storedRow(const MapSamples& s, const std::uint16_t* src, int bytesPerPixel,
               unsigned char* row) {
    for (int x = 0; x < s.width; ++x, src += s.channels, row += bytesPerPixel) {
        if (bytesPerPixel == 1) {
            row[0] = std::uint8_t(src[0]);
            continue;
        }
        const bool grey = s.channels <= 2;
        row[0] = std::uint8_t(grey ? src[0] : src[2]);
        row[1] = std::uint8_t(grey ? src[0] : src[1]);
        row[2] = std::uint8_t(src[0]);
        if (bytesPerPixel == 4)
            row[3] = std::uint8_t(src[s.channels - 1]);
    }
}

// Run-length packets of one row: a repeat packet for two or more equal pixels, raw packets for
// the rest, each at most 128 pixels.
void packRow(const unsigned char* row, int width, int bpp, QByteArray& out) {
    const auto same = [&](int a, int b) {
        return std::memcmp(row + a * bpp, row + b * bpp, bpp) == 0;
    };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < kMaxRun && same(x, x + run))
            ++run;
        if (run >= 2) {
            out.append(char(0x80 | (run - 1)));
            out.append(reinterpret_cast<const char*>(row + x * bpp), bpp);
            x += run;
            continue;
        }
        int raw = 1; // up to the next pair of equal pixels
        while (x + raw < width && raw < kMaxRun &&
               !(x + raw + 1 < width && same(x + raw, x + raw + 1)))
            ++raw;
        out.append(char(raw - 1));
        out.append(reinterpret_cast<const char*>(row + x * bpp), qsizetype(raw) * bpp);
        x += raw;
    }
}

} // namespace

Result<QByteArray> encodeTga(const MapSamples& s) {
    if (s.bits != 8)
        return Error{QStringLiteral("TGA holds 8 bits a channel, not %1").arg(s.bits)};
    if (s.width < 1 || s.height < 1 || s.width > 0xFFFF || s.height > 0xFFFF)
        return Error{QStringLiteral("TGA holds at most 65535 pixels a side")};
    const int bpp = s.channels == 1 ? 1 : s.hasAlpha() ? 4 : 3;
    try {
        QByteArray out;
        out.reserve(18 + qsizetype(s.width) * s.height * bpp / 2);
        out.append(char(0)); // no image id
        out.append(char(0)); // no colour map
        out.append(char(bpp == 1 ? 11 : 10));
        out.append(5, char(0)); // colour map fields: none
        putLe16(out, 0);        // x origin
        putLe16(out, 0);        // y origin
        putLe16(out, s.width);
        putLe16(out, s.height);
        out.append(char(bpp * 8));
        out.append(char(0x20 | (bpp == 4 ? 8 : 0))); // top-left origin, alpha bits
        std::vector<std::uint16_t> samples(std::size_t(s.width) * s.channels);
        std::vector<unsigned char> row(std::size_t(s.width) * bpp);
        for (int y = 0; y < s.height; ++y) {
            s.row(y, samples.data());
            storedRow(s, samples.data(), bpp, row.data());
            packRow(row.data(), s.width, bpp, out);
        }
        return out;
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("out of memory")};
    }
}

} // namespace veltrane
