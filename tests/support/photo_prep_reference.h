#pragma once
// Photo prep written step by step, single-threaded, with every buffer it describes: the yardstick
// the product's fast form is checked against (same bytes for every input and option). Slow.
#include "photo_prep/photo_prep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane::test {

namespace reference {

// Limits to lo..hi; a NaN (reachable only through non-finite options) lands on lo.
inline double limit(double x, double lo, double hi) {
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

// The channel the options read, 0..1, from premultiplied RGBA.
inline std::vector<float> channel(std::size_t n, const std::uint8_t* rgba, std::int64_t which) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double R = rgba[4 * i], G = rgba[4 * i + 1], B = rgba[4 * i + 2], A = rgba[4 * i + 3];
        double v;
        switch (which) {
        case 1:
            v = R / 255;
            break;
        case 2:
            v = G / 255;
            break;
        case 3:
            v = B / 255;
            break;
        case 4:
            v = A / 255;
            break;
        default:
            v = (R / 255) * 0.299 + (G / 255) * 0.587 + (B / 255) * 0.114;
            break;
        }
        out[i] = float(v);
    }
    return out;
}

// The mean of each pixel and its sixteen samples, wrapped or clamped at the edges.
inline std::vector<float> mean(const std::vector<float>& channel, long long w, long long h,
                               const PhotoPrepOptions& o) {
    const auto offsets = photoPrepOffsets(photoPrepRadius(o.radius));
    const auto wrap = [](long long i, long long n) { return ((i % n) + n) % n; };
    const auto clamp = [](long long i, long long n) { return std::clamp(i, 0LL, n - 1); };
    std::vector<float> out(channel.size());
    for (long long y = 0; y < h; ++y) {
        for (long long x = 0; x < w; ++x) {
            double sum = channel[std::size_t(y * w + x)];
            int count = 1;
            for (const PhotoPrepOffset& off : offsets) {
                const long long sx = o.wrap ? wrap(x + off.dx, w) : clamp(x + off.dx, w);
                const long long sy = o.wrap ? wrap(y + off.dy, h) : clamp(y + off.dy, h);
                sum += channel[std::size_t(sy * w + sx)];
                ++count;
            }
            out[std::size_t(y * w + x)] = float(sum / count);
        }
    }
    return out;
}

} // namespace reference

// The filter on raw bytes, as photoPrepPixels takes them: premultiplied 8-bit RGBA in, (g, g, g,
// 255) out.
inline std::vector<std::uint8_t> photoPrepPixelsReference(int w, int h, const std::uint8_t* rgba,
                                                          const PhotoPrepOptions& o) {
    using reference::limit;
    if (w <= 0 || h <= 0)
        return {};
    const std::size_t n = std::size_t(w) * std::size_t(h);
    const std::vector<float> channel = reference::channel(n, rgba, o.channel);
    const std::vector<float> mean = reference::mean(channel, w, h, o);
    std::vector<std::uint8_t> out(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = channel[i], m = mean[i];
        const double hp = limit(v - m + 0.5, 0, 1);
        const double d = v + (hp - v) * o.detailAmount;
        const double t = d + (m - d) * o.smoothing;
        double c = limit((t - 0.5) * o.contrast + 0.5, 0, 1);
        if (o.invert)
            c = 1 - c;
        const auto g = std::uint8_t(limit(std::round(c * 255), 0, 255));
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = g;
        out[4 * i + 3] = 255;
    }
    return out;
}

} // namespace veltrane::test
