/*
 * Computes tileable gradient noise, box blurs and a distance transform on double-precision fields.
 * fbm and ridged sum octaves of gradientNoise, which hashes lattice corners, so a value depends on
 * its arguments alone. blur and insideDistance split the 2D work into lines: they run a 1D helper
 * along one axis, then feed its result to the same helper along the other.
 */
#include "field.h"

#include <algorithm>
#include <limits>

namespace gen {

namespace {

double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Dot product of (dx, dy) with a unit gradient whose direction is hashed from the wrapped corner.
// % keeps the sign of its left side, so negative remainders are lifted: with period 8, ix = -1
// becomes 7. period must be positive.
double cornerDot(int ix, int iy, double dx, double dy, int period, uint32_t seed) {
    ix %= period;
    iy %= period;
    if (ix < 0)
        ix += period;
    if (iy < 0)
        iy += period;
    const double angle = rand01(ix, iy, seed) * 6.283185307179586;
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

// Running mean over count lines of n samples. The window sum takes one sample in and one out per
// step, so the cost per sample does not grow with radius. in and out must be different vectors,
// because in is still read behind the position already written.
void boxPass(const std::vector<double>& in, std::vector<double>& out, int n, int stride, int count,
             int countStride, int radius, bool periodic) {
    const double norm = 1.0 / (2 * radius + 1);
    for (int line = 0; line < count; ++line) {
        const size_t base = size_t(line) * size_t(countStride);
        auto at = [&](int i) {
            if (periodic)
                i = ((i % n) + n) % n;
            else
                i = std::clamp(i, 0, n - 1);
            return in[base + size_t(i) * size_t(stride)];
        };
        double sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += at(i);
        for (int i = 0; i < n; ++i) {
            out[base + size_t(i) * size_t(stride)] = sum * norm;
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

// Squared distance transform of one line (Felzenszwalb and Huttenlocher).
void distance1d(const std::vector<double>& f, std::vector<double>& d, int n, std::vector<int>& v,
                std::vector<double>& z) {
    int k = 0;
    v[0] = 0;
    // The -infinity at z[0] stops the while loop below at k = 0, as no finite s is <= it.
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        // Where the parabolas rooted at p and q cross: with f zero at p = 0 and q = 4, at 16 / 8 =
        // 2.
        auto meet = [&](int p) {
            return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
        };
        double s = meet(v[k]);
        while (s <= z[k]) {
            --k;
            s = meet(v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q)
            ++k;
        d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
}

} // namespace

double gradientNoise(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double dx = x - fx, dy = y - fy;
    const double n00 = cornerDot(ix, iy, dx, dy, period, seed);
    const double n10 = cornerDot(ix + 1, iy, dx - 1, dy, period, seed);
    const double n01 = cornerDot(ix, iy + 1, dx, dy - 1, period, seed);
    const double n11 = cornerDot(ix + 1, iy + 1, dx - 1, dy - 1, period, seed);
    const double u = fade(dx), w = fade(dy);
    // Four unit gradients pointing at the cell centre each give about 0.7071 there, so the factor
    // scales that peak to 1.
    return 1.41421356 * lerp(lerp(n00, n10, u), lerp(n01, n11, u), w);
}

double fbm(double x, double y, int period, int octaves, double gain, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * gradientNoise(x, y, period, seed + uint32_t(o) * 1013U);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        // Doubling the period along with x and y keeps each octave tiling over the same span.
        period *= 2;
    }
    return sum / norm;
}

double ridged(double x, double y, int period, int octaves, double gain, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0, weight = 1;
    for (int o = 0; o < octaves; ++o) {
        double r = 1.0 - std::abs(gradientNoise(x, y, period, seed + uint32_t(o) * 7919U));
        r *= r;
        sum += amp * r * weight;
        norm += amp;
        // The next octave fades away from the ridges: noise 0.5 gives r = 0.25 and weight 0.4,
        // while r from 0.625 up gives full weight.
        weight = clamp01(r * 1.6);
        amp *= gain;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / norm;
}

Field blur(const Field& f, int radius, bool periodic) {
    if (radius <= 0)
        return f;
    Field a = f, b = f;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a.v, b.v, f.w, 1, f.h, f.w, radius, periodic);
        boxPass(b.v, a.v, f.h, f.w, f.w, 1, radius, periodic);
    }
    return a;
}

Field insideDistance(const Field& mask) {
    const int w = mask.w, h = mask.h;
    // Must be finite: subtracting two infinities in distance1d would give NaN. A mask with no
    // outside pixel ends up at about 1e10.
    const double inf = 1e20;
    Field out(w, h);
    const int n = std::max(w, h);
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n));
    std::vector<double> z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            f[size_t(y)] = mask(x, y) > 0.5 ? inf : 0.0;
        distance1d(f, d, h, v, z);
        for (int y = 0; y < h; ++y)
            out(x, y) = d[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            f[size_t(x)] = out(x, y);
        distance1d(f, d, w, v, z);
        for (int x = 0; x < w; ++x)
            out(x, y) = std::sqrt(d[size_t(x)]);
    }
    return out;
}

} // namespace gen
