#pragma once
// Recognises an encoded image by its first bytes and walks its container structure before a
// decoder sees it, so damaged or hostile files are refused cheaply with a clear reason.
#include <QByteArray>
#include <QString>
#include <optional>

namespace veltrane {

enum class ImageFormat { Bmp, Gif, Jpeg, Png };

std::optional<ImageFormat> sniffImageFormat(const QByteArray& bytes);

// "PNG", "JPEG", ...: for messages.
QString imageFormatName(ImageFormat format);
// The name Qt's image readers know the format by: "png", "jpeg", ...
QByteArray imageFormatReaderName(ImageFormat format);

// Why `bytes` cannot hold a readable first frame of `format`, or nothing when its structure is
// sound. PNG: signature, chunk lengths, critical-chunk checksums, header fields, image data and end
// marker. JPEG: marker segments, scans and the end marker. GIF: the blocks up to the end of the
// first image. BMP: the header and the length of the pixel data.
std::optional<QString> checkImageStructure(ImageFormat format, const QByteArray& bytes);

// Why bytes that match no supported format were refused, naming what is supported.
QString unknownFormatMessage(const QByteArray& bytes);

} // namespace veltrane
