#pragma once
// The PNG encoder's deflate step for one band of filtered rows: which coder and settings suit the
// band, and the raw deflate segment they make. Segments end on a byte boundary (the last one ends
// the stream), so the bands' segments join into one zlib stream.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane::png {

// Deflates `length` bytes at `data` into `out`, matches reaching back into the `dictionary`
// bytes that come just before them in the stream. `depth` is the image's bits per sample.
// Returns the coder's error text, empty on success.
QString deflateBand(const std::uint8_t* data, std::size_t length, const std::uint8_t* dictionary,
                    std::size_t dictionaryLength, int depth, bool last,
                    std::vector<std::uint8_t>& out);

} // namespace veltrane::png
