#include "normal_shader_painter.h"

#include "uniforms.h"

namespace veltrane {

void NormalShaderPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    const NormalSlots slots{strength, invertRed, invertGreen, channel, filterScale, seamless};
    setNormalSlots(*shader, slots, image, size);
    if (cache && cache->render && image && !size.isEmpty()) {
        const QSize pixels = devicePixels(painter, size);
        const NormalViewCache::Key key{
            shader->program().get(), image->id(), channel, filterScale, seamless, pixels};
        if (cache->key != key) {
            Result<ImageRef> gradients = cache->render(*shader, pixels, RenderFormat::Float32);
            cache->gradients = gradients ? *gradients : nullptr;
            cache->key = cache->gradients ? std::optional(key) : std::nullopt;
        }
        if (cache->gradients) {
            // The same slots, the image sampler holding the gradients: the renderer draws the
            // program's second half from them.
            setNormalSlots(*shader, slots, cache->gradients, size);
            drawShader(painter, size, *shader, render);
            return;
        }
    }
    drawShader(painter, size, *shader, render);
}

bool NormalShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const NormalShaderPainter*>(&oldPainter);
    return !old || !sameNumber(strength, old->strength) || invertRed != old->invertRed ||
           invertGreen != old->invertGreen || channel != old->channel ||
           !sameNumber(filterScale, old->filterScale) || seamless != old->seamless ||
           image != old->image;
}

} // namespace veltrane
