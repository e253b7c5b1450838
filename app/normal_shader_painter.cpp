#include "normal_shader_painter.h"

#include "uniforms.h"

namespace veltrane {

void NormalShaderPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setNormalSlots(*shader, {strength, invertRed, invertGreen, channel, filterScale, seamless},
                   image, size);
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
