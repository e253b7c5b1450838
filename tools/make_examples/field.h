// Scalar fields in double precision and the few operations the generators share: hashing, periodic
// gradient noise, blurs and a Euclidean distance transform.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace gen {

struct Field {
    int w = 0;
    int h = 0;
    std::vector<double> v;

    Field() = default;
    Field(int width, int height, double fill = 0.0)
        : w(width)
        , h(height)
        , v(size_t(width) * size_t(height), fill) {}

    double& operator()(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    double operator()(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
    // Periodic read: textures tile, so their neighbourhoods wrap around.
    double wrap(int x, int y) const {
        x %= w;
        y %= h;
        return (*this)(x < 0 ? x + w : x, y < 0 ? y + h : y);
    }
    double clamp(int x, int y) const {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return (*this)(x, y);
    }
};

// A well-mixed 32-bit hash (lowbias32), so every generated value is fixed by the seed on any
// compiler, unlike the standard distributions.
inline uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline uint32_t hash3(int a, int b, uint32_t seed) {
    return mix32(uint32_t(a) * 0x9E3779B1U ^ mix32(uint32_t(b) * 0x85EBCA77U ^ mix32(seed)));
}
// Uniform in [0, 1).
inline double rand01(int a, int b, uint32_t seed) {
    return hash3(a, b, seed) * (1.0 / 4294967296.0);
}
inline double randRange(int a, int b, uint32_t seed, double lo, double hi) {
    return lo + (hi - lo) * rand01(a, b, seed);
}
// Standard normal, Box-Muller over two hashes.
inline double gauss(int a, int b, uint32_t seed) {
    const double u1 = (hash3(a, b, seed) + 1.0) * (1.0 / 4294967297.0);
    const double u2 = rand01(a, b, seed ^ 0x5bd1e995U);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Gradient noise with an integer lattice period, in about [-1, 1]; the period makes it tile.
double gradientNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves of periodic noise: x, y in lattice units of the first octave.
double fbm(double x, double y, int period, int octaves, double gain, uint32_t seed);
// Ridged multifractal built from the same noise, in [0, 1].
double ridged(double x, double y, int period, int octaves, double gain, uint32_t seed);

// Box blur of the given radius, three passes approximate a Gaussian of sigma ~ radius * 0.8.
Field blur(const Field& f, int radius, bool periodic);
// Distance in pixels from each pixel inside (value > 0.5) to the nearest pixel outside.
Field insideDistance(const Field& mask);

inline double smoothstep(double e0, double e1, double x) {
    double t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}
inline double clamp01(double x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}
inline double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace gen
