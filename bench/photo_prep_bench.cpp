// Photo prep at 1024², 2048² and the loader's largest size, 8192²: the fast form on one and two
// threads against the step-by-step form. Target: 2048² within 25 ms on two cores (run under
// `taskset -c 0,1`); the cost is per pixel, so 8192² takes about sixteen times as long.
#include "photo_prep/photo_prep.h"
#include "support/photo_prep_reference.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace veltrane;
using veltrane::test::photoPrepPixelsReference;

namespace {

// A photo-like input: a lighting gradient, blotches and per-pixel noise, fully opaque.
std::vector<std::uint8_t> photo(int size) {
    std::mt19937 rng(2048);
    std::uniform_int_distribution<int> noise(-24, 24);
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int base = 60 + 120 * x / size + ((x / 37 + y / 23) % 3) * 20;
            std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::clamp(base + noise(rng) - 10 * c, 0, 255));
            p[3] = 255;
        }
    return rgba;
}

const std::vector<std::uint8_t>& photoOfSize(int size) {
    static const std::vector<std::uint8_t> small = photo(1024), large = photo(2048);
    if (size == 8192) {
        static const std::vector<std::uint8_t> film = photo(8192);
        return film;
    }
    return size == 1024 ? small : large;
}

PhotoPrepOptions optionsWithRadius(int radius) {
    PhotoPrepOptions o;
    o.radius = radius;
    return o;
}

void setPixelCounters(benchmark::State& state, int size) {
    state.SetItemsProcessed(state.iterations() * std::int64_t(size) * size);
}

// Args: size, radius, threads.
void BM_PhotoPrepFast(benchmark::State& state) {
    const int size = int(state.range(0));
    const PhotoPrepOptions o = optionsWithRadius(int(state.range(1)));
    const int threads = int(state.range(2));
    const auto& in = photoOfSize(size);
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        photoPrepPixels(size, size, in.data(), out.data(), o, threads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixelCounters(state, size);
}

// Args: size, radius.
void BM_PhotoPrepReference(benchmark::State& state) {
    const int size = int(state.range(0));
    const PhotoPrepOptions o = optionsWithRadius(int(state.range(1)));
    const auto& in = photoOfSize(size);
    for (auto _ : state) {
        auto out = photoPrepPixelsReference(size, size, in.data(), o);
        benchmark::DoNotOptimize(out.data());
    }
    setPixelCounters(state, size);
}

// The whole image entry the runner calls: premultiplying read, filter, result image. Args: size,
// threads.
void BM_PhotoPrepImage(benchmark::State& state) {
    const int size = int(state.range(0));
    const int threads = int(state.range(1));
    const auto& in = photoOfSize(size);
    const QImage pixels(in.data(), size, size, size * 4, QImage::Format_RGBA8888);
    const ImageRef image = Image::create(pixels.copy());
    const PhotoPrepOptions o;
    for (auto _ : state) {
        ImageRef out = applyPhotoPrep(image, o, threads);
        benchmark::DoNotOptimize(out.get());
    }
    setPixelCounters(state, size);
}

} // namespace

BENCHMARK(BM_PhotoPrepFast)
    ->ArgNames({"size", "radius", "threads"})
    ->ArgsProduct({{1024, 2048, 8192}, {6, 32}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PhotoPrepReference)
    ->ArgNames({"size", "radius"})
    ->ArgsProduct({{1024, 2048}, {6, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PhotoPrepImage)
    ->ArgNames({"size", "threads"})
    ->ArgsProduct({{2048, 8192}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
