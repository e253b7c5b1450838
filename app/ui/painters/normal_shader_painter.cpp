#include "normal_shader_painter.h"

namespace veltrane {

void NormalShaderPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setNormalSlots(*shader, slots, image, size);
    if (cache && cache->render && image && !size.isEmpty()) {
        const QSize pixels = devicePixels(painter, size);
        // Every setting but the strength and the signs shapes the gradients, a new one too.
        NormalSlots gradients = slots;
        gradients.bumpStrength = 0;
        gradients.invertRed = gradients.invertGreen = false;
        const NormalViewCache::Key key{shader->program().get(), image->id(), gradients, pixels};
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
    return !old || slots != old->slots || image != old->image;
}

} // namespace veltrane
