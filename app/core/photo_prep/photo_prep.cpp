#include "photo_prep/photo_prep.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>

// The row kernels are inlined into each instruction-set variant below, so each variant gets its
// own vectorised copy.
#if defined(__GNUC__) || defined(__clang__)
#define VELTRANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VELTRANE_ALWAYS_INLINE inline
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELTRANE_PHOTO_PREP_AVX2 1
#endif

namespace veltrane {
namespace {

constexpr int kSamples = 17; // the centre plus the sixteen offsets

// Limits to lo..hi; a NaN (reachable only through non-finite options) lands on lo, so every
// output byte stays defined.
VELTRANE_ALWAYS_INLINE double limit(double x, double lo, double hi) {
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

int wrapIndex(long long i, long long n) {
    return int(((i % n) + n) % n);
}

int clampIndex(long long i, long long n) {
    return int(std::clamp(i, 0LL, n - 1));
}

} // namespace

PhotoPrepOptions photoPrepOptionsFrom(const Settings& f) {
    PhotoPrepOptions o;
    o.radius = f.photoPrep.detailRadius;
    o.detailAmount = f.photoPrep.detailAmount;
    o.smoothing = f.photoPrep.smoothing;
    o.contrast = f.photoPrep.contrast;
    o.invert = f.photoPrep.invert;
    o.channel = int(f.generator.heightSource);
    o.wrap = f.generator.seamless;
    return o;
}

int photoPrepRadius(double radius) {
    const double r = std::round(radius);
    // Compared as doubles so huge values and NaN cannot overflow an int conversion.
    if (!(r >= 1))
        return 1;
    if (r > 64)
        return 64;
    return int(r);
}

std::array<PhotoPrepOffset, 16> photoPrepOffsets(int r) {
    std::array<PhotoPrepOffset, 16> list;
    const double scales[2] = {1.0, 0.5};
    std::size_t k = 0;
    for (int i = 0; i < 8; ++i) {
        const double a = (double(i) * std::numbers::pi) / 4;
        const double cr = std::cos(a) * r;
        const double sr = std::sin(a) * r;
        for (double s : scales)
            list[k++] = {int(std::round(cr * s)), int(std::round(s * sr))};
    }
    return list;
}

// ---------------------------------------------------------------------------------------------
// Fast form. Each band of rows keeps only the channel rows its means can reach, refilled as it
// moves down (no full planes), reads straight pixels premultiplying on the fly, runs interior
// columns in straight vectorisable loops, and writes the tones as it goes. Each pixel still sees
// the same operations in the same order, so the bytes equal the step-by-step form's (the tests'
// yardstick, support/photo_prep_reference.h).

namespace {

struct ByteTables {
    float single[256];                      // k / 255
    double red[256], green[256], blue[256]; // (k / 255) · weight, the luminance terms
};

const ByteTables& byteTables() {
    static const ByteTables t = [] {
        ByteTables b;
        for (int k = 0; k < 256; ++k) {
            const double v = double(k) / 255;
            b.single[k] = float(v);
            b.red[k] = v * 0.299;
            b.green[k] = v * 0.587;
            b.blue[k] = v * 0.114;
        }
        return b;
    }();
    return t;
}

// Where the fast form reads its pixels.
struct PixelSource {
    const std::uint8_t* rgba;
    int w;
    bool straight; // not yet premultiplied: done here, as the image service's read would
    std::int64_t channel;
};

// x·a / 255 the way Qt premultiplies (qPremultiply), so reading straight pixels here gives the
// bytes Qt's own conversion would; it differs from exact rounding for 24 of the 65536 pairs.
inline unsigned premultiply(unsigned x, unsigned a) {
    const unsigned v = x * a;
    return (v + (v >> 8) + 0x80) >> 8;
}

VELTRANE_ALWAYS_INLINE void fillChannelRow(const PixelSource& src, int y, float* dst) {
    const ByteTables& t = byteTables();
    const std::uint8_t* p = src.rgba + std::size_t(y) * std::size_t(src.w) * 4;
    const int w = src.w;
    if (src.channel == 4) {
        for (int x = 0; x < w; ++x)
            dst[x] = t.single[p[4 * x + 3]];
    } else if (src.channel >= 1 && src.channel <= 3) {
        const int c = int(src.channel - 1);
        if (!src.straight) {
            for (int x = 0; x < w; ++x)
                dst[x] = t.single[p[4 * x + c]];
            return;
        }
        for (int x = 0; x < w; ++x) {
            const unsigned a = p[4 * x + 3], v = p[4 * x + c];
            dst[x] = t.single[a == 255 ? v : premultiply(v, a)];
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* q = p + 4 * x;
            unsigned r = q[0], g = q[1], b = q[2];
            if (src.straight && q[3] != 255) {
                r = premultiply(r, q[3]);
                g = premultiply(g, q[3]);
                b = premultiply(b, q[3]);
            }
            dst[x] = float(t.red[r] + t.green[g] + t.blue[b]);
        }
    }
}

// Everything about the mean's addressing that does not depend on the row.
struct MeanPlan {
    int w = 0, h = 0;
    bool wrap = false;
    std::array<PhotoPrepOffset, 16> offsets;
    int interiorBegin = 0, interiorEnd = 0; // columns whose samples all fall inside the row
    int reach = 0;                          // the largest |dy|
    int ringRows = 0; // channel rows a band keeps: 2·reach + 1, or 0 to keep the whole image
    // For each border column (the left ones, then the right ones), its 16 sample columns.
    std::vector<int> borderColumns;

    int column(long long sx) const { return wrap ? wrapIndex(sx, w) : clampIndex(sx, w); }
    int row(long long sy) const { return wrap ? wrapIndex(sy, h) : clampIndex(sy, h); }
};

MeanPlan makePlan(int w, int h, bool wrap, int r) {
    MeanPlan p;
    p.w = w;
    p.h = h;
    p.wrap = wrap;
    p.offsets = photoPrepOffsets(r);
    int minDx = 0, maxDx = 0;
    for (const PhotoPrepOffset& o : p.offsets) {
        minDx = std::min(minDx, o.dx);
        maxDx = std::max(maxDx, o.dx);
        p.reach = std::max(p.reach, std::abs(o.dy));
    }
    // An image no taller than the window is simply kept whole.
    p.ringRows = 2 * p.reach + 1 < h ? 2 * p.reach + 1 : 0;
    p.interiorBegin = std::min(-minDx, w);
    p.interiorEnd = std::max(w - maxDx, p.interiorBegin);
    const int border = p.interiorBegin + (w - p.interiorEnd);
    p.borderColumns.resize(std::size_t(border) * 16);
    int j = 0;
    auto addColumn = [&](int x) {
        for (std::size_t k = 0; k < 16; ++k)
            p.borderColumns[std::size_t(j) * 16 + k] = p.column(x + p.offsets[k].dx);
        ++j;
    };
    for (int x = 0; x < p.interiorBegin; ++x)
        addColumn(x);
    for (int x = p.interiorEnd; x < w; ++x)
        addColumn(x);
    return p;
}

// Means of columns [x0, x1), all of whose samples lie inside their rows. The fold keeps the
// additions in offset order.
template <std::size_t... K>
VELTRANE_ALWAYS_INLINE void
interiorMeans(const float* __restrict centre, const float* const* samples, std::ptrdiff_t x0,
              std::ptrdiff_t x1, float* __restrict mean, std::index_sequence<K...>) {
    const float* __restrict q[16] = {samples[K]...};
    for (std::ptrdiff_t x = x0; x < x1; ++x) {
        double s = centre[x];
        ((s += q[K][x]), ...);
        mean[x] = float(s / kSamples);
    }
}

VELTRANE_ALWAYS_INLINE void borderMeans(const float* centre, const float* const* rows,
                                        const int* columns, int x0, int x1, float* mean) {
    for (int x = x0; x < x1; ++x, columns += 16) {
        double s = centre[x];
        for (int k = 0; k < 16; ++k)
            s += rows[k][columns[k]];
        mean[x] = float(s / kSamples);
    }
}

constexpr std::uint32_t greyPixel(std::uint32_t g) {
    // Bytes g, g, g, 255 in memory order.
    if constexpr (std::endian::native == std::endian::little)
        return g * 0x00010101u + 0xFF000000u;
    else
        return g * 0x01010100u + 0x000000FFu;
}

struct Tones {
    double detailAmount, smoothing, contrast;
};

// For s in 0..255, truncating s + kJustBelowHalf rounds s half away from zero: a fraction of one
// half or more carries (at s = 0.5 the sum is a tie that rounds to even, 1.0), anything less stays
// below the next whole number, whose spacing to its lower neighbour is never finer than s's own.
// Unlike s + 0.5, it cannot carry 0.49999999999999994 to 1; unlike a compare and select, it
// vectorises everywhere.
constexpr double kJustBelowHalf = 0.49999999999999994; // the largest double below 0.5

template <bool Invert>
VELTRANE_ALWAYS_INLINE void toneRow(const float* __restrict channel, const float* __restrict mean,
                                    int w, std::uint32_t* __restrict out, Tones k) {
    for (int x = 0; x < w; ++x) {
        const double v = channel[x], m = mean[x];
        const double hp = limit(v - m + 0.5, 0, 1);
        const double d = v + (hp - v) * k.detailAmount;
        const double t = d + (m - d) * k.smoothing;
        double c = limit((t - 0.5) * k.contrast + 0.5, 0, 1);
        if constexpr (Invert)
            c = 1 - c;
        out[x] = greyPixel(std::uint32_t(int(c * 255 + kJustBelowHalf)));
    }
}

// Rows [y0, y1). `rows` holds ringRows (or h) channel rows.
VELTRANE_ALWAYS_INLINE void bandBody(const MeanPlan& p, const PixelSource& src, int y0, int y1,
                                     float* rows, float* meanRow, std::uint8_t* out,
                                     const PhotoPrepOptions& o) {
    const std::ptrdiff_t w = p.w;
    const Tones tones{o.detailAmount, o.smoothing, o.contrast};
    const int* leftColumns = p.borderColumns.data();
    const int* rightColumns = leftColumns + std::size_t(p.interiorBegin) * 16;
    const int ring = p.ringRows;
    // The buffer row holding channel row y (y may lie outside the image: it names the row that
    // wrapping or clamping brings it to).
    auto slot = [&](int y) { return ring ? wrapIndex(y, ring) : p.row(y); };
    if (ring) {
        for (int v = y0 - p.reach; v < y0 + p.reach; ++v)
            fillChannelRow(src, p.row(v), rows + slot(v) * w);
    } else if (y0 == 0) {
        for (int v = 0; v < p.h; ++v)
            fillChannelRow(src, v, rows + v * w);
    }
    for (int y = y0; y < y1; ++y) {
        if (ring)
            fillChannelRow(src, p.row(y + p.reach), rows + slot(y + p.reach) * w);
        const float* centre = rows + slot(y) * w;
        const float* sample[16];
        const float* shifted[16];
        for (std::size_t k = 0; k < 16; ++k) {
            sample[k] = rows + slot(y + p.offsets[k].dy) * w;
            shifted[k] = sample[k] + p.offsets[k].dx;
        }
        borderMeans(centre, sample, leftColumns, 0, p.interiorBegin, meanRow);
        interiorMeans(centre, shifted, p.interiorBegin, p.interiorEnd, meanRow,
                      std::make_index_sequence<16>{});
        borderMeans(centre, sample, rightColumns, p.interiorEnd, p.w, meanRow);

        auto* outRow = reinterpret_cast<std::uint32_t*>(out + 4 * y * w);
        if (o.invert)
            toneRow<true>(centre, meanRow, p.w, outRow, tones);
        else
            toneRow<false>(centre, meanRow, p.w, outRow, tones);
    }
}

using BandKernel = void (*)(const MeanPlan&, const PixelSource&, int, int, float*, float*,
                            std::uint8_t*, const PhotoPrepOptions&);

void bandPortable(const MeanPlan& p, const PixelSource& src, int y0, int y1, float* rows,
                  float* meanRow, std::uint8_t* out, const PhotoPrepOptions& o) {
    bandBody(p, src, y0, y1, rows, meanRow, out, o);
}

#ifdef VELTRANE_PHOTO_PREP_AVX2
// Four doubles per instruction. AVX2 brings no fused multiply-add, and every operation rounds as
// in the portable variant, so the bytes are the same.
__attribute__((target("avx2"))) void bandAvx2(const MeanPlan& p, const PixelSource& src, int y0,
                                              int y1, float* rows, float* meanRow,
                                              std::uint8_t* out, const PhotoPrepOptions& o) {
    bandBody(p, src, y0, y1, rows, meanRow, out, o);
}
#endif

BandKernel bandKernel(PhotoPrepKernel kernel) {
#ifdef VELTRANE_PHOTO_PREP_AVX2
    if (kernel == PhotoPrepKernel::Best && __builtin_cpu_supports("avx2"))
        return bandAvx2;
#endif
    return bandPortable;
}

// Runs job(band, firstRow, endRow) over `bands` equal row bands, the last on this thread. A band
// whose thread cannot be started runs here instead.
template <class Job> void forRowBands(int rows, int bands, const Job& job) {
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(bands - 1));
    auto bandStart = [&](int b) { return int((long long)rows * b / bands); };
    for (int b = 0; b + 1 < bands; ++b) {
        try {
            workers.emplace_back(job, b, bandStart(b), bandStart(b + 1));
        } catch (const std::system_error&) {
            job(b, bandStart(b), bandStart(b + 1));
        }
    }
    job(bands - 1, bandStart(bands - 1), rows);
    for (std::thread& t : workers)
        t.join();
}

int bandCount(int threads, const MeanPlan& p) {
    if (!p.ringRows)
        return 1; // the whole image is one window
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Small images are not worth a thread start, and the bands' rows together stay within one
    // plane's worth of memory.
    constexpr long long kMinPixelsPerBand = 32 * 1024;
    const long long byWork = std::max(1LL, (long long)p.w * p.h / kMinPixelsPerBand);
    const long long byMemory = std::max(1, p.h / p.ringRows);
    return int(std::min<long long>({threads, byWork, byMemory}));
}

void runFast(int w, int h, const PixelSource& src, std::uint8_t* out, const PhotoPrepOptions& o,
             int threads, PhotoPrepKernel kernel) {
    if (w <= 0 || h <= 0)
        return;
    const MeanPlan plan = makePlan(w, h, o.wrap, photoPrepRadius(o.radius));
    const int bands = bandCount(threads, plan);
    const std::size_t rowsPerBand = std::size_t(plan.ringRows ? plan.ringRows : h);
    // Allocated up front so the workers never allocate; every row is filled before it is read.
    const std::unique_ptr<float[]> rows(new float[std::size_t(bands) * rowsPerBand * w]);
    const std::unique_ptr<float[]> means(new float[std::size_t(bands) * w]);
    const BandKernel run = bandKernel(kernel);
    forRowBands(h, bands, [&](int band, int y0, int y1) {
        run(plan, src, y0, y1, rows.get() + std::size_t(band) * rowsPerBand * w,
            means.get() + std::size_t(band) * w, out, o);
    });
}

} // namespace

void photoPrepPixels(int w, int h, const std::uint8_t* rgba, std::uint8_t* out,
                     const PhotoPrepOptions& o, int threads, PhotoPrepKernel kernel) {
    runFast(w, h, PixelSource{rgba, w, false, o.channel}, out, o, threads, kernel);
}

ImageRef applyPhotoPrep(ImageRef image, const PhotoPrepOptions& o, int threads) {
    if (!image)
        return image;
    const QImage& src = image->pixels();
    if (src.isNull() || src.width() <= 0 || src.height() <= 0)
        return image;
    const int w = src.width(), h = src.height();
    // 8-bit pixels are premultiplied while they are read; deep ones go through Qt's conversion.
    QImage premultiplied;
    if (image->isDeep()) {
        premultiplied = src.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (premultiplied.isNull())
            return image;
    }
    const QImage& read = image->isDeep() ? premultiplied : src;
    QImage grey(w, h, QImage::Format_RGBA8888);
    if (grey.isNull())
        throw std::bad_alloc();
    // Qt aligns rows to 4 bytes, so 4-byte pixels leave no gap between rows.
    Q_ASSERT(read.bytesPerLine() == qsizetype(w) * 4);
    Q_ASSERT(grey.bytesPerLine() == qsizetype(w) * 4);
    runFast(w, h, PixelSource{read.constBits(), w, !image->isDeep(), o.channel}, grey.bits(), o,
            threads, PhotoPrepKernel::Best);
    return Image::create(std::move(grey));
}

} // namespace veltrane
