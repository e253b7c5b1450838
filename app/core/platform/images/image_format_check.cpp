#include "platform/images/image_format_check.h"

#include "platform/images/exr_decoder.h"
#include "platform/images/tga_decoder.h"
#include "platform/images/tiff_check.h"
#include "platform/images/webp_check.h"
#include "platform/png/png_data_length.h"

#include <cstdint>
#include <cstring>
#include <libdeflate.h>

namespace veltrane {
namespace {

// Chunks that only describe an image (text, profiles, metadata) never need to be large; a huge
// one is the usual shape of a hostile file.
constexpr quint32 kMaxAncillaryChunkBytes = 16u << 20;
// Progressive JPEGs use about ten scans; thousands of tiny scans make decoding crawl.
constexpr int kMaxJpegScans = 1000;
// A scan costs the decoder a pass over every 8×8 block of the components it holds (about 20 ns a
// block here, however little the scan says), so the work is the sum over the scans. libjpeg's
// progression visits a block 5 to 6 times, mozjpeg's up to about 10: at the largest progressive
// image the coefficient budget admits (2.6 million blocks) that is at most 26 million. The limit
// (about 1.3 s of decoding) leaves room above that; 999 scans of an 11000² grey picture are 1.9
// billion visits, 40 s.
constexpr qint64 kMaxJpegBlockVisits = qint64(64) << 20;

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

quint32 be32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 be16(const unsigned char* p) {
    return (quint32(p[0]) << 8) | quint32(p[1]);
}

bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype n) {
    return bytes.size() >= n && std::memcmp(bytes.constData(), prefix, size_t(n)) == 0;
}

bool isChunkLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool validPngDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

std::optional<QString> checkPngHeader(const unsigned char* d, quint32 length) {
    if (length != 13)
        return QStringLiteral("the PNG header chunk has the wrong length");
    const quint32 width = be32(d);
    const quint32 height = be32(d + 4);
    const unsigned depth = d[8], colourType = d[9];
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return QStringLiteral("the PNG header gives an impossible size (%1 × %2)")
            .arg(width)
            .arg(height);
    if (colourType > 6 || colourType == 1 || colourType == 5)
        return QStringLiteral("the PNG header names an unknown colour type (%1)").arg(colourType);
    if (!validPngDepth(colourType, depth))
        return QStringLiteral("the PNG header gives an invalid bit depth (%1 for colour type %2)")
            .arg(depth)
            .arg(colourType);
    if (d[10] != 0 || d[11] != 0 || d[12] > 1)
        return QStringLiteral("the PNG header names an unknown compression, filter or interlace "
                              "method");
    return std::nullopt;
}

QString metadataMessage(const QString& format) {
    return QStringLiteral("the %1 file carries more than %2 MB of text, profiles and other "
                          "metadata")
        .arg(format)
        .arg(kMaxMetadataBytes >> 20);
}

// What a decoder keeps of one ancillary chunk: text, profiles and EXIF as they are, compressed
// text and profiles inflated (measured up to `room`, past which the file is refused anyway).
// Chunks it does not know it skips.
qint64 pngMetadataBytes(const QByteArray& tag, const unsigned char* d, quint32 length,
                        qint64 room) {
    if (tag == "tEXt" || tag == "eXIf" || tag == "sPLT")
        return length;
    const auto* end = d + length;
    const auto* nul = static_cast<const unsigned char*>(std::memchr(d, 0, length));
    if (!nul)
        return length;
    if (tag == "zTXt" || tag == "iCCP") {
        if (end - nul < 2)
            return length;
        return length + inflatedLength(nul + 2, size_t(end - nul - 2), room);
    }
    if (tag == "iTXt") {
        if (end - nul < 3 || nul[1] == 0)
            return length; // not compressed
        // keyword, flag, method, language, translated keyword, then the compressed text
        const unsigned char* p = nul + 3;
        for (int skip = 0; skip < 2 && p < end; ++skip) {
            const auto* next =
                static_cast<const unsigned char*>(std::memchr(p, 0, size_t(end - p)));
            if (!next)
                return length;
            p = next + 1;
        }
        return length + inflatedLength(p, size_t(end - p), room);
    }
    return 0;
}

std::optional<QString> checkPng(const QByteArray& bytes) {
    if (!startsWith(bytes, reinterpret_cast<const char*>(kPngSignature), 8))
        return QStringLiteral("the PNG signature is damaged");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype pos = 8;
    bool first = true;
    bool sawImageData = false;
    qint64 metadata = 0;
    while (true) {
        if (size - pos < 12)
            return QStringLiteral("the PNG file is truncated");
        const quint32 length = be32(data + pos);
        const unsigned char* type = data + pos + 4;
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(type), 4);
        if (!isChunkLetter(type[0]) || !isChunkLetter(type[1]) || !isChunkLetter(type[2]) ||
            !isChunkLetter(type[3]))
            return QStringLiteral("the PNG file is damaged (a chunk has an invalid name)");
        if (length > 0x7fffffffu || qsizetype(length) > size - pos - 12)
            return QStringLiteral("the PNG file is truncated or damaged: its '%1' chunk claims %2 "
                                  "bytes but only %3 follow")
                .arg(name)
                .arg(length)
                .arg(qMax<qsizetype>(0, size - pos - 12));
        const bool critical = (type[0] & 0x20) == 0;
        if (!critical && length > kMaxAncillaryChunkBytes)
            return QStringLiteral("the PNG file carries an oversized '%1' chunk (%2 MB)")
                .arg(name)
                .arg(length >> 20);
        // Damaged ancillary chunks are skipped by the decoder; damaged critical ones are fatal.
        if (critical) {
            const quint32 stored = be32(type + 4 + length);
            const quint32 computed = quint32(libdeflate_crc32(0, type, size_t(length) + 4));
            if (stored != computed)
                return QStringLiteral("the PNG file is damaged: its '%1' chunk fails its checksum")
                    .arg(name);
        }
        const QByteArray tag(reinterpret_cast<const char*>(type), 4);
        if (!critical) {
            metadata += pngMetadataBytes(tag, type + 4, length, kMaxMetadataBytes - metadata);
            if (metadata > kMaxMetadataBytes)
                return metadataMessage(QStringLiteral("PNG"));
        }
        if (first) {
            if (tag != "IHDR")
                return QStringLiteral("the PNG file does not start with its header chunk");
            if (auto error = checkPngHeader(type + 4, length))
                return error;
            first = false;
        } else if (tag == "IDAT") {
            sawImageData = true;
        } else if (tag == "IEND") {
            if (!sawImageData)
                return QStringLiteral("the PNG file holds no image data");
            return std::nullopt;
        }
        pos += 12 + qsizetype(length);
    }
}

// What a walk over a JPEG's markers found: its first problem, or the facts a decoder's memory
// depends on.
struct JpegWalk {
    std::optional<QString> problem;
    bool endMarker = false;
    int scans = 0;
    bool progressive = false;
    bool arithmetic = false;
    int width = 0, height = 0;
    int components = 0;
    int ids[4] = {}, hSampling[4] = {}, vSampling[4] = {};
    qint64 blockVisits = 0;
    qint64 metadata = 0;
};

void readJpegFrame(const unsigned char* segment, qsizetype length, unsigned marker,
                   JpegWalk& walk) {
    // SOFn: length, precision, height, width, component count, then 3 bytes a component.
    if (length < 8)
        return;
    walk.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
    walk.arithmetic = marker >= 0xc9 && marker != 0xcc;
    walk.height = int(be16(segment + 3));
    walk.width = int(be16(segment + 5));
    walk.components = qMin(int(segment[7]), 4);
    for (int c = 0; c < walk.components && 8 + 3 * c + 2 < length; ++c) {
        walk.ids[c] = segment[8 + 3 * c];
        walk.hSampling[c] = qMax(1, segment[8 + 3 * c + 1] >> 4);
        walk.vSampling[c] = qMax(1, segment[8 + 3 * c + 1] & 15);
    }
}

// The 8×8 blocks a scan goes over: a lone component's own, or the MCUs' share of each component
// when the scan interleaves them. SOS: length, count, then (selector, tables) per component.
qint64 jpegScanBlocks(const unsigned char* segment, qsizetype length, const JpegWalk& walk) {
    if (length < 3 || walk.width <= 0 || walk.height <= 0)
        return 0;
    const int count = qMin<int>(segment[2], int((length - 3) / 2));
    int hMax = 1, vMax = 1;
    for (int c = 0; c < walk.components; ++c) {
        hMax = qMax(hMax, walk.hSampling[c]);
        vMax = qMax(vMax, walk.vSampling[c]);
    }
    const qint64 mcus =
        ((walk.width + 8 * hMax - 1) / (8 * hMax)) * ((walk.height + 8 * vMax - 1) / (8 * vMax));
    qint64 blocks = 0;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < walk.components; ++c) {
            if (walk.ids[c] != segment[3 + 2 * i])
                continue;
            const int h = walk.hSampling[c], v = walk.vSampling[c];
            if (count == 1) {
                const qint64 w = (qint64(walk.width) * h + hMax - 1) / hMax;
                const qint64 ht = (qint64(walk.height) * v + vMax - 1) / vMax;
                blocks += ((w + 7) / 8) * ((ht + 7) / 8);
            } else {
                blocks += mcus * h * v;
            }
            break;
        }
    }
    return blocks;
}

JpegWalk walkJpeg(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    const QString truncated = QStringLiteral("the JPEG file is truncated");
    JpegWalk walk;
    const auto fail = [&](QString why) {
        walk.problem = std::move(why);
        return walk;
    };
    qsizetype pos = 2; // past the start-of-image marker
    while (true) {
        // Stray bytes before a marker are tolerated, as decoders do.
        while (pos < size && data[pos] != 0xff)
            ++pos;
        while (pos < size && data[pos] == 0xff)
            ++pos;
        if (pos >= size)
            return fail(truncated);
        const unsigned marker = data[pos++];
        if (marker == 0xd9) {
            if (walk.scans == 0)
                return fail(QStringLiteral("the JPEG file holds no image data"));
            walk.endMarker = true;
            return walk;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // no length field
        if (size - pos < 2)
            return fail(truncated);
        const qsizetype length = be16(data + pos);
        if (length < 2)
            return fail(
                QStringLiteral("the JPEG file is damaged (a segment has an invalid length)"));
        if (size - pos < length)
            return fail(truncated);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            readJpegFrame(data + pos, length, marker, walk);
        if ((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe) { // APPn, COM
            walk.metadata += length;
            if (walk.metadata > kMaxMetadataBytes)
                return fail(metadataMessage(QStringLiteral("JPEG")));
        }
        if (marker == 0xda)
            walk.blockVisits += jpegScanBlocks(data + pos, length, walk);
        pos += length;
        if (marker != 0xda)
            continue;
        if (++walk.scans > kMaxJpegScans)
            return fail(QStringLiteral("the JPEG file has too many scans (more than %1)")
                            .arg(kMaxJpegScans));
        if (walk.blockVisits > kMaxJpegBlockVisits)
            return fail(QStringLiteral("the JPEG file has too many scans for a %1 × %2 image: "
                                       "it would take too long to decode")
                            .arg(walk.width)
                            .arg(walk.height));
        // Entropy-coded data: 0xff is followed by a stuffed 0x00, a restart marker or fill bytes
        // inside it; any other marker ends it. Data that simply stops here is the last scan of
        // a file that lacks its end marker, or a cut one: the decoder tells them apart.
        while (true) {
            const void* hit = std::memchr(data + pos, 0xff, size_t(size - pos));
            if (!hit)
                return walk;
            const qsizetype at = static_cast<const unsigned char*>(hit) - data;
            if (at + 1 >= size)
                return walk;
            const unsigned next = data[at + 1];
            if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
                pos = at + 2;
            } else if (next == 0xff) {
                pos = at + 1;
            } else {
                pos = at;
                break;
            }
        }
    }
}

std::optional<QString> checkJpeg(const QByteArray& bytes) {
    return walkJpeg(bytes).problem;
}

quint32 le16(const unsigned char* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8);
}

quint32 le32(const unsigned char* p) {
    return le16(p) | (le16(p + 2) << 16);
}

// Skips a chain of GIF sub-blocks (each a length byte and that many bytes, ended by a zero
// length). False when the data ends first.
bool skipGifSubBlocks(const unsigned char* data, qsizetype size, qsizetype& pos) {
    while (pos < size) {
        const unsigned length = data[pos++];
        if (length == 0)
            return true;
        pos += length;
    }
    return false;
}

// Only the first frame is shown, so it is enough that the first image is complete.
std::optional<QString> checkGif(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    const QString truncated = QStringLiteral("the GIF file is truncated");
    if (size < 13)
        return truncated;
    qsizetype pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (qsizetype(2) << (data[10] & 7)); // global colour table
    while (true) {
        if (pos >= size)
            return truncated;
        const unsigned block = data[pos++];
        if (block == 0x21) { // extension: label, then sub-blocks
            ++pos;
            if (!skipGifSubBlocks(data, size, pos))
                return truncated;
        } else if (block == 0x2c) { // image descriptor
            if (size - pos < 9)
                return truncated;
            const unsigned flags = data[pos + 8];
            pos += 9;
            if (flags & 0x80)
                pos += 3 * (qsizetype(2) << (flags & 7)); // local colour table
            ++pos;                                        // LZW minimum code size
            if (pos > size || !skipGifSubBlocks(data, size, pos))
                return truncated;
            return std::nullopt;
        } else if (block == 0x3b) {
            return QStringLiteral("the GIF file holds no image data");
        } else {
            return QStringLiteral("the GIF file is damaged (unknown block type %1)").arg(block);
        }
    }
}

// Walks RLE4/RLE8 codes up to the end-of-bitmap code.
bool bmpRleComplete(const unsigned char* data, qsizetype size, qsizetype pos, bool fourBit) {
    while (size - pos >= 2) {
        const unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count != 0)
            continue; // a run: count pixels of one value
        if (value == 1)
            return true; // end of bitmap
        if (value == 0)
            continue; // end of line
        if (value == 2) {
            pos += 2; // delta
            continue;
        }
        const qsizetype literal = fourBit ? (value + 1) / 2 : value;
        pos += literal + (literal & 1); // padded to a 16-bit boundary
    }
    return false;
}

std::optional<QString> checkBmp(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    const QString truncated = QStringLiteral("the BMP file is truncated");
    if (size < 26)
        return truncated;
    const qsizetype pixelsAt = le32(data + 10);
    const quint32 headerSize = le32(data + 14);
    qint64 width, height;
    unsigned bitsPerPixel, compression = 0;
    if (headerSize == 12) { // OS/2 core header
        width = le16(data + 18);
        height = le16(data + 20);
        bitsPerPixel = le16(data + 24);
    } else {
        if (headerSize < 40 || size < 34)
            return QStringLiteral("the BMP file is damaged (unknown header)");
        width = qint32(le32(data + 18));
        height = qint32(le32(data + 22));
        bitsPerPixel = le16(data + 28);
        compression = le32(data + 30);
    }
    if (width <= 0 || height == 0)
        return QStringLiteral("the BMP header gives an impossible size (%1 × %2)")
            .arg(width)
            .arg(height);
    if (pixelsAt >= size)
        return truncated;
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: {
        const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
        if (qAbs(height) > (size - pixelsAt) / qMax<qint64>(1, stride))
            return truncated;
        break;
    }
    case 1:
    case 2:
        if (!bmpRleComplete(data, size, pixelsAt, compression == 2))
            return truncated;
        break;
    default:
        break; // left to the decoder, which names what it cannot read
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> checkImageStructure(ImageFormat format, const QByteArray& bytes) {
    switch (format) {
    case ImageFormat::Png:
        return checkPng(bytes);
    case ImageFormat::Jpeg:
        return checkJpeg(bytes);
    case ImageFormat::Bmp:
        return checkBmp(bytes);
    case ImageFormat::Gif:
        return checkGif(bytes);
    case ImageFormat::Tiff:
        return checkTiff(bytes);
    case ImageFormat::Tga:
        return checkTga(bytes);
    case ImageFormat::WebP:
        return checkWebP(bytes);
    case ImageFormat::Exr:
        return checkExr(bytes);
    }
    return std::nullopt;
}

std::optional<JpegLayout> jpegLayout(const QByteArray& bytes) {
    const JpegWalk walk = walkJpeg(bytes);
    if (walk.problem || walk.components == 0)
        return std::nullopt;
    JpegLayout layout;
    layout.size = QSize(walk.width, walk.height);
    layout.endMarker = walk.endMarker;
    layout.arithmetic = walk.arithmetic;
    if (walk.progressive || walk.scans > 1) {
        // The decoder keeps every 8×8 block of every component, 64 coefficients of 2 bytes.
        int hMax = 1, vMax = 1;
        for (int c = 0; c < walk.components; ++c) {
            hMax = qMax(hMax, walk.hSampling[c]);
            vMax = qMax(vMax, walk.vSampling[c]);
        }
        const qint64 mcuW = 8 * hMax, mcuH = 8 * vMax;
        const qint64 mcus = ((walk.width + mcuW - 1) / mcuW) * ((walk.height + mcuH - 1) / mcuH);
        for (int c = 0; c < walk.components; ++c)
            layout.coefficientBytes += mcus * walk.hSampling[c] * walk.vSampling[c] * 64 * 2;
    }
    return layout;
}

std::optional<QSize> gifScreenSize(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 13)
        return std::nullopt;
    int width = int(le16(data + 6)), height = int(le16(data + 8));
    if (width > 0 && height > 0)
        return QSize(width, height);
    // A side of 0 is taken from the first frame, to its far edge, as the decoder does.
    qsizetype pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (qsizetype(2) << (data[10] & 7));
    while (pos < size && data[pos] == 0x21) {
        pos += 2;
        if (!skipGifSubBlocks(data, size, pos))
            return std::nullopt;
    }
    if (pos >= size || data[pos] != 0x2c || size - pos < 9)
        return std::nullopt;
    const unsigned char* frame = data + pos + 1;
    if (width == 0)
        width = int(le16(frame) + le16(frame + 4));
    if (height == 0)
        height = int(le16(frame + 2) + le16(frame + 6));
    return QSize(width, height);
}

QString unknownFormatMessage(const QByteArray& bytes) {
    // "PNG" right after the first byte but a wrong signature: typically line endings rewritten
    // by a text-mode transfer.
    if (bytes.size() >= 8 && bytes.mid(1, 3) == "PNG")
        return QStringLiteral("the PNG signature is damaged (was the file copied as text?)");
    return QStringLiteral("the file is not a %1 image").arg(imageFormatList());
}

} // namespace veltrane
