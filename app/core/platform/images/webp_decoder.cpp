#include "platform/images/webp_decoder.h"

#include <webp/decode.h>

namespace veltrane {

Result<QImage> decodeWebP(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK)
        return Error{QStringLiteral("the WebP file is damaged or incomplete")};
    if (features.has_animation)
        return Error{QStringLiteral("the WebP file is an animation, which cannot be read")};
    QImage image(features.width, features.height, QImage::Format_RGBA8888);
    if (image.isNull())
        return Error{QStringLiteral("the WebP image could not be held in memory")};
    if (!WebPDecodeRGBAInto(data, size_t(bytes.size()), image.bits(), size_t(image.sizeInBytes()),
                            int(image.bytesPerLine())))
        return Error{QStringLiteral("the WebP file is damaged or incomplete")};
    return image;
}

} // namespace veltrane
