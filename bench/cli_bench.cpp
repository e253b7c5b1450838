// veltrane-cli end to end, in process: the renderer's start-up and program compiles, decoding,
// rendering, PNG encoding and the atomic writes, as one command-line run pays for them.
//   BM_CliBatch/files:20/side:1024  twenty 8-bit 1024² height maps to normal maps
//   BM_CliSingle/side:2048/bits:16  one 16-bit 2048² height map to a 16-bit normal map
// Compare with the targets on two cores: `taskset -c 0,1 build/bench/cli_bench`.
#include "batch_runner.h"
#include "cli_options.h"
#include "platform/images/image.h"
#include "platform/png/png_encoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace veltrane;
using namespace veltrane::cli;

class Silent final : public Reporter {
public:
    void error(const QString& line) override { errors << line; }
    void note(const QString&) override {}
    void progress(int, int, const QString&) override {}
    void summary(const QString&) override {}
    QStringList errors;
};

// Smooth bumps plus fine ripples, different for each seed, so no two files compress alike.
double field(int x, int y, int seed) {
    const double s = 0.7 + 0.05 * seed;
    return 0.5 + 0.25 * std::sin(x * 0.013 * s) * std::cos(y * 0.011 * s) +
           0.15 * std::sin((x + 3 * y) * 0.07 * s) + 0.1 * std::sin((x * x + y * y) * 1e-4 * s);
}

QString writeHeightMap(const QString& path, int side, bool deep, int seed) {
    QImage image(side, side, deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const double v = std::clamp(field(x, y, seed), 0.0, 1.0);
            if (deep)
                reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(std::lround(v * 65535));
            else
                row[x] = uchar(std::lround(v * 255));
        }
    }
    Result<QByteArray> png = encodePng(image);
    QFile file(path);
    if (!png || !file.open(QIODevice::WriteOnly) || file.write(*png) != png->size())
        return {};
    return path;
}

void runOnce(benchmark::State& bench, const QStringList& arguments, int files) {
    const Result<Options> options = parseArguments(arguments);
    if (!options) {
        bench.SkipWithError(qPrintable(options.error()));
        return;
    }
    for (auto _ : bench) {
        Silent silent;
        if (runBatch(*options, silent) != 0) {
            bench.SkipWithError(qPrintable(silent.errors.join(QLatin1Char('\n'))));
            return;
        }
    }
    bench.counters["files/s"] =
        benchmark::Counter(double(files) * double(bench.iterations()), benchmark::Counter::kIsRate);
    bench.counters["threads"] = QThread::idealThreadCount();
}

void BM_CliBatch(benchmark::State& bench) {
    const int files = int(bench.range(0)), side = int(bench.range(1));
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("--overwrite"), QStringLiteral("-d"),
                          dir.filePath(QStringLiteral("out"))};
    for (int i = 0; i < files; ++i) {
        const QString path = writeHeightMap(dir.filePath(QStringLiteral("h%1.png").arg(i)), side,
                                            /*deep=*/false, i);
        if (path.isEmpty()) {
            bench.SkipWithError("could not write the inputs");
            return;
        }
        arguments << path;
    }
    runOnce(bench, arguments, files);
}
BENCHMARK(BM_CliBatch)
    ->ArgNames({"files", "side"})
    ->Args({20, 1024})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

void BM_CliSingle(benchmark::State& bench) {
    const int side = int(bench.range(0)), bits = int(bench.range(1));
    QTemporaryDir dir;
    const QString input =
        writeHeightMap(dir.filePath(QStringLiteral("height.png")), side, bits == 16, 0);
    if (input.isEmpty()) {
        bench.SkipWithError("could not write the input");
        return;
    }
    runOnce(bench,
            {QStringLiteral("-q"), QStringLiteral("--overwrite"), QStringLiteral("--bits"),
             QString::number(bits), QStringLiteral("-o"), dir.filePath(QStringLiteral("n.png")),
             input},
            1);
}
BENCHMARK(BM_CliSingle)
    ->ArgNames({"side", "bits"})
    ->Args({2048, 16})
    ->Args({2048, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
