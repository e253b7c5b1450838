#pragma once
// The normal preview pipeline: debounced renders of the offscreen normal preview the material and
// sphere views sample, and the offscreen render every preview and export goes through. Part of
// the studio state, which owns it and forwards to it.
#include "platform/gl/render_service.h"
#include "platform/gl/shader_instance.h"
#include "platform/images/image.h"
#include "platform/timers.h"

#include <QCoroTask>
#include <QSizeF>
#include <functional>
#include <memory>

namespace veltrane {

class MainScreenState;

class PreviewPipeline {
public:
    explicit PreviewPipeline(MainScreenState& state);

    // Marks the preview stale; on a lit tab, renders it a moment after the last request, or at
    // once. Off the lit tabs it is rendered when one is selected.
    void schedule(bool immediate = false);
    QCoro::Task<> rebuild();
    // The screen ended: a pending render never starts.
    void stop() { debounce_.stop(); }

    using Configure = std::function<void(ShaderInstance&, QSizeF)>;
    // Renders a shader offscreen at round(size) clamped to 1..kRasterSizeLimit (8192); the caller
    // owns the image.
    QCoro::Task<Result<ImageRef>> renderShader(ShaderInstance& shader, QSizeF size,
                                               const Configure& configure,
                                               RenderFormat format = RenderFormat::Rgba8);

    // Counts the renders begun: only the newest one's image is shown.
    int generation() const { return generation_; }
    bool timerPending() const { return debounce_.pending(); }

private:
    MainScreenState& state_;
    int generation_ = 0;
    Debounced debounce_;
};

} // namespace veltrane
