#include "normal_shader_painter.h"

namespace veltrane {

void NormalShaderPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setNormalSlots(*shader, slots, image, size);
    drawShader(painter, size, *shader, render);
}

bool NormalShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const NormalShaderPainter*>(&oldPainter);
    return !old || slots != old->slots || image != old->image;
}

} // namespace veltrane
