#pragma once
// Decoding a large PNG straight to a smaller size: rows are read one at a time and each output
// pixel is the average of its box of source pixels, so memory stays at the output's size plus one
// row whatever the file's size.
#include "platform/result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace veltrane {

// Decodes a non-interlaced PNG at `target`, at most its stored size on each side. 16-bit files stay
// 16-bit (Grayscale16 for grey, RGBA64 otherwise), 8-bit ones become Grayscale8 or RGBA8888;
// colour is averaged weighted by alpha (at the stored size, every pixel is as stored, a clear one
// keeping its colour). Samples are taken as stored: no gamma or profile applied.
Result<QImage> decodePngScaled(const QByteArray& bytes, QSize target);

} // namespace veltrane
