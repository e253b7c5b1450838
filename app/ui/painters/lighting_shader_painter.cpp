#include "painters/lighting_shader_painter.h"

namespace veltrane {

void LightingPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setLightSlots(*shader, slots, size);
    shader->setImageSampler(0, normalMap);
    drawShader(painter, size, *shader, render);
}

bool LightingPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const LightingPreviewPainter*>(&oldPainter);
    return !old || slots != old->slots || normalMap != old->normalMap;
}

} // namespace veltrane
