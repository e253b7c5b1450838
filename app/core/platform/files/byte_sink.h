#pragma once
// Where a file's bytes go while they are made: the encoder hands them over piece by piece, in
// order, and the file writer (or a buffer) takes them.
#include <cstddef>
#include <functional>

namespace veltrane {

// Takes the next piece; false stops whoever is producing (the piece could not be kept).
using ByteSink = std::function<bool(const char* data, std::size_t size)>;

} // namespace veltrane
