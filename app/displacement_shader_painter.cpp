#include "displacement_shader_painter.h"

namespace veltrane {

void DisplacementShaderPainter::paint(QPainter& painter, QSizeF size,
                                      const RenderFn& render) const {
    ShaderInstance& s = *shader;
    s.setFloat(0, float(size.width()));
    s.setFloat(1, float(size.height()));
    s.setFloat(2, float(depthExponent));
    s.setFloat(3, float(contrastBoost));
    s.setFloat(4, invert ? 1.0f : 0.0f);
    s.setImageSampler(0, image);
    drawShader(painter, size, s, render);
}

bool DisplacementShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const DisplacementShaderPainter*>(&oldPainter);
    return !old || !sameNumber(depthExponent, old->depthExponent) ||
           !sameNumber(contrastBoost, old->contrastBoost) || invert != old->invert ||
           image != old->image;
}

} // namespace veltrane
