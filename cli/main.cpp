// veltrane-cli: the studio's maps from the command line, with no window and no display.
#include "batch_runner.h"
#include "cli_options.h"
#include "platform/memory_policy.h"
#include "platform/native_path.h"
#include "platform/program_cache.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    veltrane::returnLargeBlocksToTheSystem();
    // A core application only: images and resources need no windowing platform, and the GPU is
    // reached through EGL's surfaceless platform.
    QCoreApplication app(argc, argv);
    // From argv itself: file names are bytes, and Qt's own list loses those that are not UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << veltrane::pathFromNative(argv[i]);

    using namespace veltrane;
    using namespace veltrane::cli;
    Result<Options> parsed = parseArguments(arguments);
    if (!parsed) {
        std::fprintf(stderr, "veltrane-cli: %s\n%s", qUtf8Printable(parsed.error()),
                     qUtf8Printable(usageText()));
        return 2;
    }
    if (parsed->help) {
        std::fputs(qUtf8Printable(helpText()), stdout);
        return 0;
    }
    if (parsed->version) {
        std::fputs(qUtf8Printable(versionText()), stdout);
        return 0;
    }
    StderrReporter reporter(isatty(STDERR_FILENO) == 1);
    // The renderer is held here too, so that its context and threads are not taken down while the
    // last files are written, only for the process to end.
    std::shared_ptr<veltrane::GpuRenderer> renderer;
    const int status = runBatch(*parsed, reporter, [&] {
        renderer = veltrane::GpuRenderer::withEglContext();
        renderer->setProgramCacheFolder(veltrane::gl::defaultProgramCacheFolder());
        return renderer;
    });
    // Every file is written and flushed to disk by now. What an ordinary return would add is the
    // teardown of the GL driver's and Qt's libraries, 10–20 ms of a 200 ms run on two cores, for
    // nothing. Sanitizer builds return, so that the leak check at exit runs.
#ifdef __SANITIZE_ADDRESS__
    renderer.reset();
    return status;
#else
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
#endif
}
