#pragma once
// WebP through libwebp, after checkWebP.
#include "platform/result.h"

#include <QByteArray>
#include <QImage>

namespace veltrane {

// Decodes a still WebP that passed checkWebP at its own size into RGBA8888 (straight alpha,
// opaque where the file has none). Animations are refused.
Result<QImage> decodeWebP(const QByteArray& bytes);

} // namespace veltrane
