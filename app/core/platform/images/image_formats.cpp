/*
 * Picks an image format from the first bytes of a file and answers name lookups from the
 * kImageFormats table. Signature tests run first and return at the first match, so the looser TGA
 * header test only sees bytes that none of them claimed. The lookups share imageFormatEntry, while
 * the list text walks the table itself.
 */
#include "platform/images/image_formats.h"

#include <cstring>

namespace veltrane {
namespace {

bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype n) {
    return bytes.size() >= n && std::memcmp(bytes.constData(), prefix, size_t(n)) == 0;
}

// A TGA header that holds together: a colour map exactly where the image type needs one, a known
// type and depth, a size, and the obsolete interleave bits clear. Text never passes (its second
// and third bytes would have to be below 12).
bool looksLikeTga(const QByteArray& bytes) {
    // The fixed TGA header is 18 bytes, so this also keeps the reads up to d[17] in bounds.
    if (bytes.size() < 18)
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned mapType = d[1], type = d[2], depth = d[16], descriptor = d[17];
    const bool mapped = type == 1 || type == 9;
    const bool unmapped = type == 2 || type == 3 || type == 10 || type == 11;
    // Type 1 with map type 0 fails, while type 2 passes with map type 0 or 1, since a true-colour
    // file may carry an unused palette.
    if (!(mapped && mapType == 1) && !(unmapped && mapType <= 1))
        return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    // Little-endian: bytes 0x80 0x02 give 640.
    const unsigned width = d[12] | (d[13] << 8), height = d[14] | (d[15] << 8);
    return width > 0 && height > 0 && (descriptor & 0xc0) == 0;
}

} // namespace

const ImageFormatEntry& imageFormatEntry(ImageFormat format) {
    for (const ImageFormatEntry& e : kImageFormats)
        if (e.format == format)
            return e;
    // Reached only for a value the table lacks; the reference must still point at a real entry.
    return kImageFormats[0];
}

std::optional<ImageFormat> sniffImageFormat(const QByteArray& bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8))
        return ImageFormat::Png;
    if (startsWith(bytes, "\xff\xd8\xff", 3))
        return ImageFormat::Jpeg;
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6))
        return ImageFormat::Gif;
    // Two letters are weak evidence, so the length must also reach the 26 bytes checkBmp needs.
    if (startsWith(bytes, "BM", 2) && bytes.size() >= 26)
        return ImageFormat::Bmp;
    // The explicit length counts the zero byte inside each signature; the "+" forms are BigTIFF.
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4) ||
        startsWith(bytes, "II+\0", 4) || startsWith(bytes, "MM\0+", 4))
        return ImageFormat::Tiff;
    // Other RIFF files, such as WAV, differ only in the type at bytes 8 to 11.
    if (startsWith(bytes, "RIFF", 4) && bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP")
        return ImageFormat::WebP;
    if (startsWith(bytes, "\x76\x2f\x31\x01", 4))
        return ImageFormat::Exr;
    if (looksLikeTga(bytes))
        return ImageFormat::Tga;
    return std::nullopt;
}

QString imageFormatName(ImageFormat format) {
    return QLatin1String(imageFormatEntry(format).name);
}

QByteArray imageFormatReaderName(ImageFormat format) {
    const char* name = imageFormatEntry(format).readerName;
    return name ? QByteArray(name) : QByteArray();
}

QString imageFormatList() {
    QString list;
    const int count = int(std::size(kImageFormats));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += i == count - 1 ? QStringLiteral(" or ") : QStringLiteral(", ");
        list += QLatin1String(kImageFormats[i].name);
    }
    return list;
}

} // namespace veltrane
