#pragma once
// Recognises an encoded image by its first bytes and walks its container structure before a
// decoder sees it, so damaged or hostile files are refused cheaply with a clear reason.
#include "platform/images/image_formats.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace veltrane {

// What decoders keep of a file's metadata, all of it together: Qt's readers hold every text chunk
// (inflated), profile, EXIF block and JPEG comment in memory, several times over, whatever the
// memory budget of the pixels. Real files carry kilobytes, a large profile a few megabytes.
inline constexpr qint64 kMaxMetadataBytes = qint64(16) << 20;

// Why `bytes` cannot hold a readable first frame of `format`, or nothing when its structure is
// sound. PNG: signature, chunk lengths, critical-chunk checksums, header fields, image data and end
// marker. JPEG: marker segments and scans (a file may end in its last scan's data: see
// JpegLayout::endMarker). GIF: the blocks up to the end of the
// first image. BMP: the header and the length of the pixel data. TIFF, TGA, WebP and OpenEXR: see
// their own checks (tiff_check.h, tga_decoder.h, webp_check.h, exr_decoder.h).
std::optional<QString> checkImageStructure(ImageFormat format, const QByteArray& bytes);

// The facts of a sound JPEG that a decoder's memory and the end check depend on.
struct JpegLayout {
    QSize size;             // as stored, before any EXIF turn
    bool endMarker = false; // false: the data stops inside the last scan
    // What the decoder must hold at once for the whole image: the DCT coefficients of every
    // component when the file has more than one scan (progressive, or components in separate
    // scans); 0 when it decodes row by row.
    qint64 coefficientBytes = 0;
    bool arithmetic = false; // arithmetic-coded, which can take less than a bit a block
};
std::optional<JpegLayout> jpegLayout(const QByteArray& bytes);

// The GIF's logical screen: the size its decoder returns, whatever the first frame's size (a side
// given as 0 reaches to the first frame's far edge).
std::optional<QSize> gifScreenSize(const QByteArray& bytes);

// Why bytes that match no supported format were refused, naming what is supported.
QString unknownFormatMessage(const QByteArray& bytes);

} // namespace veltrane
