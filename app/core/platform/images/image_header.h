#pragma once
// The size an encoded image states in its header, upright (EXIF rotation applied), without
// decoding a pixel. Thread-safe.
#include <QByteArray>
#include <QSize>

namespace veltrane {

// Invalid when the header does not state a size or the bytes are no image.
QSize headerImageSize(const QByteArray& bytes);

} // namespace veltrane
