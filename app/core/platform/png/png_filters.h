#pragma once
// The five PNG row filters and the choice between them, for the encoder's bands. Written as plain
// loops the compiler vectorises, built for AVX2 too where the processor has it.
#include <cstddef>
#include <cstdint>

namespace veltrane::png {

// Filters one row of `n` bytes (`bpp` bytes a pixel) by the filter whose residuals, read as signed
// bytes, have the smallest sum of absolute values (libpng's heuristic). `up` is the previous raw
// row, all zeros above the first. Writes the filter type and the residuals (n + 1 bytes) to
// `out`; `trial` is room for 5·n bytes.
void filterBest(const std::uint8_t* row, const std::uint8_t* up, std::size_t n, std::size_t bpp,
                std::uint8_t* trial, std::uint8_t* out);

} // namespace veltrane::png
