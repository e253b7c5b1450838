#pragma once
// TIFF through libtiff, read from memory strip by strip or tile by tile, after checkTiff.
#include "platform/result.h"

#include <QByteArray>
#include <QImage>

namespace veltrane {

// Decodes a file that passed checkTiff at its own size: Grayscale8 or Grayscale16 for grey,
// RGB888 for palette and 8-bit RGB, RGBA8888 or RGBA64 (straight alpha) for the rest, so that the
// same picture as PNG gives the same pixels. Associated alpha is unpremultiplied; the Orientation
// field is applied (a quarter turn swaps the sides).
Result<QImage> decodeTiff(const QByteArray& bytes);

} // namespace veltrane
