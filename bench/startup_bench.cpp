// Start-up of the studio to its first rendered view: from starting the process to the first
// paint of the normal view with the default example loaded, in a 1600×1000 window. Each
// iteration starts this program again as a child that opens the studio and says "ready" the
// moment that paint happens; the time includes loading the program and its libraries.
//   BM_StartUp/warm_shader_cache  Mesa's shader cache and the studio's kept programs hold the
//                                 compiled programs (a second start)
//   BM_StartUp/cold_shader_cache  both empty, as on the first start after installing
// Run under Xvfb, pinned as the targets say: taskset -c 0,1 with LP_NUM_THREADS=2.
#include "main_screen.h"
#include "painters/normal_shader_painter.h"
#include "stage/busy_veil.h"
#include "stage/framed_canvas.h"
#include "stage/tab_strip.h"
#include "stage/view_canvas.h"
#include "stage/viewport.h"
#include "veltrane_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace veltrane;

namespace {

// Notes the first paint of the canvas while it shows the normal view.
class FirstViewWatch final : public QObject {
public:
    explicit FirstViewWatch(ViewCanvas* canvas)
        : canvas_(canvas) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == canvas_ && event->type() == QEvent::Paint &&
            dynamic_cast<const NormalShaderPainter*>(canvas_->painter().get()))
            painted = true; // the canvas renders in this paint event, right after the filter
        return false;
    }
    bool painted = false;

private:
    ViewCanvas* canvas_;
};

int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    configureApplication(app);
    MainScreen window;
    window.resize(1600, 1000);
    ViewCanvas* canvas = window.framedCanvas()->canvas();
    FirstViewWatch watch(canvas);
    canvas->installEventFilter(&watch);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!watch.painted)
            return;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        app.quit();
    });
    poll.start(0);
    QTimer::singleShot(60000, &app, [&] { app.exit(1); });
    return app.exec();
}

void BM_StartUp(benchmark::State& state, bool warm) {
    // Mesa's shader cache and the studio's own kept programs (both under the cache folder).
    QTemporaryDir cache;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto useCache = [&] {
        env.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), cache.filePath(QStringLiteral("mesa")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    };
    useCache();
    const auto start = [&](double* seconds) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        bool ready = false;
        while (!ready && child.waitForReadyRead(60000))
            ready = child.readAll().contains("ready");
        if (seconds)
            *seconds = double(clock.nsecsElapsed()) / 1e9;
        child.waitForFinished(10000);
        return ready;
    };
    if (warm && !start(nullptr)) { // fills the cache
        state.SkipWithError("the studio did not show its first view");
        return;
    }
    for (auto _ : state) {
        if (!warm) {
            cache.remove();
            cache = QTemporaryDir(); // assigned anew: empty caches for every cold start
            useCache();
        }
        double seconds = 0;
        if (!start(&seconds)) {
            state.SkipWithError("the studio did not show its first view");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(BM_StartUp, warm_shader_cache, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StartUp, cold_shader_cache, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
