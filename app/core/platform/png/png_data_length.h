#pragma once
// A PNG's image data is one deflate stream whose inflated length the header fixes. Decoders built
// on libpng inflate whatever follows the image's rows before they return, so a few megabytes of
// compressed zeros after a tiny image cost them seconds or minutes; this check inflates no further
// than the image needs.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

namespace veltrane {

// The inflated length of the image data of a PNG that passed the structure check: one filter byte
// and the packed samples of each row, for each interlace pass.
qint64 pngRawBytes(const QByteArray& bytes);

// How much compressed data a decoder reads after the image's last row and still takes the file:
// the stream's end and checksum, room for encoders that pad. A crafted tail is refused having cost
// at most about 16 MB of inflating.
inline constexpr qint64 kPngSurplusBytes = qint64(16) << 10;

// Why the file is refused when its image data goes on for more than kPngSurplusBytes of compressed
// data after pngRawBytes() have been inflated; nothing otherwise (a stream that is short or damaged
// is left for the decoder to word).
std::optional<QString> checkPngDataLength(const QByteArray& bytes);

// How many bytes a zlib stream inflates to, counted without keeping them; past `limit` the count
// stops (and is above it). Damage ends the count where it strikes.
qint64 inflatedLength(const uchar* data, size_t size, qint64 limit);

// The refusal's wording, shared by every PNG path.
QString pngSurplusMessage();

} // namespace veltrane
