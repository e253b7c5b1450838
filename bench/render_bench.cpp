// Offscreen renders with read-back: the normal program at export and preview sizes for each
// kernel, and the sphere view at the stage's 640×640. VELTRANE_BENCH_EGL=1 uses the EGL
// surfaceless context instead of Qt's.
#include "platform/gpu_renderer.h"
#include "slot_fillers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace veltrane;

namespace {

std::shared_ptr<GpuRenderer> g_gpu;
ProgramRef g_normal, g_lighting;

ImageRef heightImage(int side) {
    QImage img(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const int v = int(127.5 + 60 * std::sin(x * 0.05) + 60 * std::cos(y * 0.037));
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = uchar(v);
            row[4 * x + 3] = 255;
        }
    }
    return Image::create(img);
}

void normalRender(benchmark::State& state) {
    const int side = int(state.range(0));
    NormalSlots s;
    s.kernel = Kernel(state.range(1));
    ImageRef height = heightImage(2048);
    ShaderInstance shader(g_normal);
    const QSizeF size(side, side);
    for (auto _ : state) {
        setNormalSlots(shader, s, height, size);
        auto out = g_gpu->render(shader, QSize(side, side));
        if (!out)
            state.SkipWithError(out.error().toUtf8().constData());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(normalRender)
    ->ArgsProduct({{768, 2048}, {1, 2, 3}})
    ->ArgNames({"side", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void sphereRender(benchmark::State& state) {
    ImageRef height = heightImage(768);
    ShaderInstance normal(g_normal);
    setNormalSlots(normal, NormalSlots{}, height, QSizeF(768, 768));
    auto map = g_gpu->render(normal, QSize(768, 768));
    if (!map) {
        state.SkipWithError(map.error().toUtf8().constData());
        return;
    }
    ShaderInstance shader(g_lighting);
    double angle = 0;
    for (auto _ : state) {
        angle += 0.05; // a new light position every frame, as while it turns
        setLightSlots(shader, {{0.9 * std::cos(angle), 0.9 * std::sin(angle)}, 32, 0.8},
                      QSizeF(640, 640));
        shader.setImageSampler(0, *map);
        auto out = g_gpu->render(shader, QSize(640, 640));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(sphereRender)->Unit(benchmark::kMillisecond)->UseRealTime();

ProgramRef load(const QString& key) {
    QFile f(QStringLiteral(":/") + key);
    f.open(QIODevice::ReadOnly);
    auto p = g_gpu->loadProgram(key, f.readAll());
    if (!p) {
        std::fprintf(stderr, "%s\n", qPrintable(p.error()));
        std::exit(1);
    }
    return *p;
}

} // namespace

int main(int argc, char** argv) {
    const bool egl = qEnvironmentVariableIntValue("VELTRANE_BENCH_EGL") == 1;
    if (egl)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_gpu = egl ? GpuRenderer::withEglContext() : GpuRenderer::withQtContext();
    if (!g_gpu->ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(g_gpu->error()));
        return 1;
    }
    std::fprintf(stderr, "context: %s\n", qPrintable(g_gpu->describe()));
    // Loading includes the warm-up draw; the first real draw after it should then cost no
    // more than the ones that follow.
    QElapsedTimer clock;
    clock.start();
    g_normal = load(QStringLiteral("shaders/normal_map.frag"));
    const qint64 loadMs = clock.restart();
    {
        ImageRef height = heightImage(768);
        ShaderInstance shader(g_normal);
        setNormalSlots(shader, NormalSlots{}, height, QSizeF(768, 768));
        (void)g_gpu->render(shader, QSize(768, 768));
        const qint64 firstMs = clock.restart();
        (void)g_gpu->render(shader, QSize(768, 768));
        std::fprintf(stderr,
                     "normal program: load %lld ms, first 768² draw %lld ms, second %lld ms\n",
                     loadMs, firstMs, static_cast<long long>(clock.restart()));
    }
    g_lighting = load(QStringLiteral("shaders/lighting_preview.frag"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_normal.reset();
    g_lighting.reset();
    g_gpu.reset();
    return 0;
}
