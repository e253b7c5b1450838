#include "normal_shader_painter.h"

namespace veltrane {

void NormalShaderPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    ShaderInstance& s = *shader;
    s.setFloat(0, float(size.width()));
    s.setFloat(1, float(size.height()));
    s.setFloat(2, float(strength));
    s.setFloat(3, invertRed ? -1.0f : 1.0f);
    s.setFloat(4, invertGreen ? -1.0f : 1.0f);
    s.setFloat(5, float(channel));
    s.setFloat(6, float(filterScale));
    s.setFloat(7, seamless ? 1.0f : 0.0f);
    s.setImageSampler(0, image);
    drawShader(painter, size, s, render);
}

bool NormalShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const NormalShaderPainter*>(&oldPainter);
    return !old || !sameNumber(strength, old->strength) || invertRed != old->invertRed ||
           invertGreen != old->invertGreen || channel != old->channel ||
           !sameNumber(filterScale, old->filterScale) || seamless != old->seamless ||
           image != old->image;
}

} // namespace veltrane
