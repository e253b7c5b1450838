#include "platform/png/png_filters.h"

#include <cstdlib>
#include <cstring>

// Each filter is built for AVX2 too, picked at load time where the processor has it: filtering is
// a third of a 16-bit encode. Load-time picking needs ELF's indirect functions.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define FILTER_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define FILTER_CLONES
#endif

namespace veltrane::png {
namespace {

// The five PNG filters. Each writes its residuals and returns their cost: the sum of the
// residuals read as signed bytes, in absolute value (libpng's heuristic). `up` is the previous
// raw row, all zeros above the first one. Written as plain loops the compiler vectorises.
inline std::uint32_t cost(std::uint8_t v) {
    const int s = std::int8_t(v);
    return std::uint32_t(s < 0 ? -s : s);
}

FILTER_CLONES std::uint32_t filterNone(const std::uint8_t* __restrict row,
                                       const std::uint8_t* __restrict, std::size_t n, std::size_t,
                                       std::uint8_t* __restrict out) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = row[i];
        sum += cost(out[i]);
    }
    return sum;
}

FILTER_CLONES std::uint32_t filterSub(const std::uint8_t* __restrict row,
                                      const std::uint8_t* __restrict, std::size_t n,
                                      std::size_t bpp, std::uint8_t* __restrict out) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bpp; ++i) {
        out[i] = row[i];
        sum += cost(out[i]);
    }
    for (std::size_t i = bpp; i < n; ++i) {
        out[i] = std::uint8_t(row[i] - row[i - bpp]);
        sum += cost(out[i]);
    }
    return sum;
}

FILTER_CLONES std::uint32_t filterUp(const std::uint8_t* __restrict row,
                                     const std::uint8_t* __restrict up, std::size_t n, std::size_t,
                                     std::uint8_t* __restrict out) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::uint8_t(row[i] - up[i]);
        sum += cost(out[i]);
    }
    return sum;
}

FILTER_CLONES std::uint32_t filterAverage(const std::uint8_t* __restrict row,
                                          const std::uint8_t* __restrict up, std::size_t n,
                                          std::size_t bpp, std::uint8_t* __restrict out) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bpp; ++i) {
        out[i] = std::uint8_t(row[i] - (up[i] >> 1));
        sum += cost(out[i]);
    }
    for (std::size_t i = bpp; i < n; ++i) {
        out[i] = std::uint8_t(row[i] - ((unsigned(row[i - bpp]) + up[i]) >> 1));
        sum += cost(out[i]);
    }
    return sum;
}

FILTER_CLONES std::uint32_t filterPaeth(const std::uint8_t* __restrict row,
                                        const std::uint8_t* __restrict up, std::size_t n,
                                        std::size_t bpp, std::uint8_t* __restrict out) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bpp; ++i) { // no left neighbours: the predictor is the one above
        out[i] = std::uint8_t(row[i] - up[i]);
        sum += cost(out[i]);
    }
    // In 16-bit lanes (every difference fits), twice as many a vector as with int.
    for (std::size_t i = bpp; i < n; ++i) {
        const std::int16_t a = row[i - bpp], b = up[i], c = up[i - bpp];
        const auto bc = std::int16_t(b - c), ac = std::int16_t(a - c), sum2 = std::int16_t(bc + ac);
        const auto pa = std::int16_t(bc < 0 ? -bc : bc), pb = std::int16_t(ac < 0 ? -ac : ac),
                   pc = std::int16_t(sum2 < 0 ? -sum2 : sum2);
        const std::int16_t predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = std::uint8_t(row[i] - predicted);
        sum += cost(out[i]);
    }
    return sum;
}

using FilterFn = std::uint32_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t,
                                   std::size_t, std::uint8_t*);
constexpr FilterFn kFilters[5] = {filterNone, filterSub, filterUp, filterAverage, filterPaeth};

} // namespace

void filterBest(const std::uint8_t* row, const std::uint8_t* up, std::size_t n, std::size_t bpp,
                std::uint8_t* trial, std::uint8_t* out) {
    int best = 0;
    std::uint32_t bestCost = UINT32_MAX;
    for (int f = 0; f < 5; ++f) {
        const std::uint32_t c = kFilters[f](row, up, n, bpp, trial + std::size_t(f) * n);
        if (c < bestCost) {
            bestCost = c;
            best = f;
        }
    }
    out[0] = std::uint8_t(best);
    std::memcpy(out + 1, trial + std::size_t(best) * n, n);
}

} // namespace veltrane::png
