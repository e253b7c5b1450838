/*
 * Finds the size an image is shown at: TGA and OpenEXR bytes go to their own parsers, all others
 * to QImageReader, and an invalid QSize means no size was found.
 */
#include "platform/images/image_header.h"

#include "platform/images/exr_decoder.h"
#include "platform/images/image_format_check.h"
#include "platform/images/tga_decoder.h"

#include <QBuffer>
#include <QImageReader>

namespace veltrane {

QSize headerImageSize(const QByteArray& bytes) {
    // The formats the codec reads itself have no Qt reader to ask.
    const std::optional<ImageFormat> format = sniffImageFormat(bytes);
    // checkTga returns a problem, so a set result means no size.
    if (format == ImageFormat::Tga)
        return checkTga(bytes) ? QSize() : tgaSize(bytes);
    if (format == ImageFormat::Exr)
        return exrLayout(bytes).value_or(ExrLayout{}).size;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // This bit is also set in the 270° and mirrored quarter turns; 4000 × 3000 becomes 3000 ×
    // 4000.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

} // namespace veltrane
