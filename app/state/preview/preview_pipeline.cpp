// The offscreen normal preview that the material and sphere views sample.
#include "preview/preview_pipeline.h"
#include "main_screen_state.h"
#include "programs/slot_fillers.h"
#include "wait_guard.h"

#include <QCoroTimer>
#include <algorithm>
#include <chrono>

namespace veltrane {
namespace {
constexpr int kPreviewDebounceMs = 120;
// Exports are drawn at the height image's full size, at most the largest the decoder gives.
constexpr int kMaxRasterSide = kRasterSizeLimit;
// Pixels of an input uploaded between two turns of the event loop: about 7 ms with llvmpipe.
constexpr qint64 kUploadPixels = qint64(4) << 20;
} // namespace

PreviewPipeline::PreviewPipeline(MainScreenState& state)
    : state_(state)
    , debounce_(kPreviewDebounceMs, [this] { rebuild(); }) {}

void PreviewPipeline::schedule(bool immediate) {
    state_.f_.normalsStale = true;
    if (!isLitTab(state_.fields().activeTab))
        return; // rendered when a lit tab is selected; a pending timer still fires
    debounce_.request(*state_.platform().timers, immediate);
}

QCoro::Task<> PreviewPipeline::rebuild() {
    const StudioFields& fields = state_.fields();
    if (!fields.normalProgram || !fields.viewImage)
        co_return;
    const int generation = ++generation_;
    const ImageRef input = fields.viewImage;
    const QSizeF size = fitSize(input->size());
    if (state_.present())
        state_.setState([](StudioFields& f) {
            f.buildingNormals = true;
            f.normalsStale = false;
        });
    const WaitGuard guard(&state_);
    ShaderInstance instance(fields.normalProgram);
    // Settings are read when the render runs. Named, not a temporary: g++ 12 destroys
    // temporaries of a co_await expression twice.
    const Configure configure = [&fields, input](ShaderInstance& s, QSizeF sz) {
        applyNormalUniforms(s, fields.viewSettings(), input, sz);
    };
    QCoro::Task<Result<ImageRef>> rendering = renderShader(instance, size, configure);
    Result<ImageRef> result = co_await rendering;
    if (!guard.present() || generation != generation_)
        co_return; // an outdated or orphaned result is dropped here, never shown
    if (!result) {
        state_.setState([](StudioFields& f) { f.buildingNormals = false; });
        state_.showMessage(
            QStringLiteral("Could not build the normal preview: %1").arg(result.error()));
        co_return;
    }
    ImageRef image = std::move(*result);
    state_.setState([&](StudioFields& f) {
        state_.disposeImageLater(std::move(f.normalPreview));
        f.normalPreview = std::move(image);
        f.buildingNormals = false;
    });
}

QCoro::Task<Result<ImageRef>> PreviewPipeline::renderShader(ShaderInstance& shader, QSizeF size,
                                                            const Configure& configure,
                                                            RenderFormat format) {
    // Let the event loop paint the busy state first; a newer request may supersede this one.
    const WaitGuard guard(&state_);
    QCoro::Task<> yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    if (!guard.alive())
        co_return Error{QStringLiteral("the studio has closed")};
    if (!state_.platform().gpu)
        co_return noRenderer();
    configure(shader, size);
    const std::shared_ptr<RenderService> gpu = state_.platform().gpu;
    const QSize pixels = rasterSize(size, kMaxRasterSide);
    const int strip = gpu->stripRows(pixels);
    if (strip >= pixels.height())
        co_return gpu->render(shader, pixels, format);
    // In strips, the event loop turning between them: the window keeps painting and answering
    // while a full-size export renders.
    QImage out(pixels,
               format == RenderFormat::Rgba16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (out.isNull())
        co_return Error{QStringLiteral("out of memory for a %1×%2 image")
                            .arg(pixels.width())
                            .arg(pixels.height())};
    // The images it reads go up in parts first: an 8192² one alone held the window 110 ms.
    while (!gpu->uploadInputs(shader, kUploadPixels)) {
        QCoro::Task<> turning = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await turning;
        if (!guard.alive())
            co_return Error{QStringLiteral("the studio has closed")};
    }
    for (int top = 0; top < pixels.height(); top += strip) {
        if (top > 0) {
            QCoro::Task<> turning = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await turning;
            if (!guard.alive())
                co_return Error{QStringLiteral("the studio has closed")};
        }
        Result<bool> drawn = gpu->renderStrip(shader, pixels, format, top,
                                              std::min(strip, pixels.height() - top), out);
        if (!drawn)
            co_return Error{drawn.error()};
    }
    co_return Image::create(std::move(out));
}

} // namespace veltrane
