#include "displacement_shader_painter.h"

namespace veltrane {

void DisplacementShaderPainter::paint(QPainter& painter, QSizeF size,
                                      const RenderFn& render) const {
    setHeightSlots(*shader, slots, image, size);
    drawShader(painter, size, *shader, render);
}

bool DisplacementShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const DisplacementShaderPainter*>(&oldPainter);
    return !old || slots != old->slots || image != old->image;
}

} // namespace veltrane
