#pragma once
// Truevision TGA: our own reader. Qt's reads only uncompressed colour, and the format is small.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace veltrane {

// Why `bytes` cannot be read as a TGA, or nothing. Read: 8-bit grey, 24-bit RGB and 32-bit RGBA
// (alpha when the header says it has 8 alpha bits), raw or run-length encoded, either origin. The
// run-length packets are walked to the last pixel: none may run past the image, none be cut.
std::optional<QString> checkTga(const QByteArray& bytes);

// The stored size of a TGA that passes checkTga.
QSize tgaSize(const QByteArray& bytes);

// Decodes a TGA that passed checkTga, upright, into Grayscale8, RGB888 or RGBA8888 at its own size.
QImage decodeTga(const QByteArray& bytes);

} // namespace veltrane
