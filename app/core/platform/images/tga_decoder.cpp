#include "platform/images/tga_decoder.h"

#include <cstring>

namespace veltrane {
namespace {

struct Header {
    int idLength, mapType, type, width, height, depth, descriptor;
    qint64 mapBytes; // the colour map, skipped: colour-mapped files are not read
    bool rle() const { return type >= 9; }
    int bytesPerPixel() const { return depth / 8; }
    bool alpha() const { return depth == 32 && (descriptor & 15) == 8; }
    bool topDown() const { return descriptor & 0x20; }
    bool rightToLeft() const { return descriptor & 0x10; }
    qint64 pixelsAt() const { return 18 + idLength + mapBytes; }
};

Header readHeader(const unsigned char* d) {
    Header h;
    h.idLength = d[0];
    h.mapType = d[1];
    h.type = d[2];
    const int mapLength = d[5] | d[6] << 8, mapDepth = d[7];
    h.mapBytes = h.mapType == 1 ? qint64(mapLength) * ((mapDepth + 7) / 8) : 0;
    h.width = d[12] | d[13] << 8;
    h.height = d[14] | d[15] << 8;
    h.depth = d[16];
    h.descriptor = d[17];
    return h;
}

const QString kTruncated = QStringLiteral("the TGA file is truncated");

// Walks run-length packets until `pixels` are covered: the data's end, or nothing when a packet is
// cut or runs past the image.
std::optional<qint64> rleEnd(const unsigned char* d, qint64 size, qint64 pos, qint64 pixels,
                             int bpp, QString* why) {
    qint64 done = 0;
    while (done < pixels) {
        if (pos >= size) {
            *why = kTruncated;
            return std::nullopt;
        }
        const int header = d[pos++];
        const qint64 count = (header & 0x7f) + 1;
        if (done + count > pixels) {
            *why = QStringLiteral("the TGA file is damaged: a run-length packet runs past the "
                                  "end of the image");
            return std::nullopt;
        }
        pos += (header & 0x80) ? bpp : count * bpp;
        if (pos > size) {
            *why = kTruncated;
            return std::nullopt;
        }
        done += count;
    }
    return pos;
}

} // namespace

std::optional<QString> checkTga(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 18)
        return kTruncated;
    const Header h = readHeader(d);
    const int plain = h.type & 7;
    const bool grey = plain == 3 && h.depth == 8;
    const bool colour = plain == 2 && (h.depth == 24 || h.depth == 32);
    if ((!grey && !colour) || (h.type != plain && h.type != plain + 8))
        return QStringLiteral("the TGA file is of a kind that cannot be read (type %1, %2 bits a "
                              "pixel); 8-bit grey, RGB and RGBA are read")
            .arg(h.type)
            .arg(h.depth);
    if (h.width == 0 || h.height == 0)
        return QStringLiteral("the TGA header gives an impossible size (%1 × %2)")
            .arg(h.width)
            .arg(h.height);
    if (h.pixelsAt() > size)
        return kTruncated;
    const qint64 pixels = qint64(h.width) * h.height;
    if (!h.rle())
        return size - h.pixelsAt() < pixels * h.bytesPerPixel() ? std::optional(kTruncated)
                                                                : std::nullopt;
    QString why;
    if (!rleEnd(d, size, h.pixelsAt(), pixels, h.bytesPerPixel(), &why))
        return why;
    return std::nullopt;
}

QSize tgaSize(const QByteArray& bytes) {
    if (bytes.size() < 18)
        return {};
    const Header h = readHeader(reinterpret_cast<const unsigned char*>(bytes.constData()));
    return QSize(h.width, h.height);
}

QImage decodeTga(const QByteArray& bytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const Header h = readHeader(d);
    const int bpp = h.bytesPerPixel();
    const int outBpp = bpp == 1 ? 1 : h.alpha() ? 4 : 3;
    QImage image(h.width, h.height,
                 outBpp == 1   ? QImage::Format_Grayscale8
                 : outBpp == 4 ? QImage::Format_RGBA8888
                               : QImage::Format_RGB888);
    if (image.isNull())
        return image;
    const unsigned char* p = d + h.pixelsAt();
    const qint64 pixels = qint64(h.width) * h.height;
    int run = 0;           // pixels left in the current packet
    bool repeated = false; // the packet repeats one value
    const unsigned char* value = p;
    for (qint64 i = 0; i < pixels; ++i) {
        if (h.rle() && run == 0) {
            repeated = *p & 0x80;
            run = (*p++ & 0x7f) + 1;
            value = p;
            if (repeated)
                p += bpp;
        }
        const unsigned char* src = !h.rle() ? p + i * bpp : repeated ? value : p;
        if (h.rle() && !repeated)
            p += bpp;
        --run;
        const int row = int(i / h.width), col = int(i % h.width);
        const int y = h.topDown() ? row : h.height - 1 - row;
        const int x = h.rightToLeft() ? h.width - 1 - col : col;
        uchar* dst = image.scanLine(y) + qsizetype(x) * outBpp;
        if (bpp == 1) {
            dst[0] = src[0];
        } else { // stored blue, green, red (, alpha)
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (outBpp == 4)
                dst[3] = src[3];
        }
    }
    return image;
}

} // namespace veltrane
