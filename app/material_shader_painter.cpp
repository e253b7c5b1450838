#include "material_shader_painter.h"

#include "uniforms.h"

namespace veltrane {

void MaterialPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setLightSlots(*shader, lightPosition, shininess, specularIntensity, size);
    shader->setImageSampler(0, image);
    shader->setImageSampler(1, normalMap);
    drawShader(painter, size, *shader, render);
}

bool MaterialPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const MaterialPreviewPainter*>(&oldPainter);
    return !old || !sameNumber(lightPosition.x(), old->lightPosition.x()) ||
           !sameNumber(lightPosition.y(), old->lightPosition.y()) ||
           !sameNumber(shininess, old->shininess) ||
           !sameNumber(specularIntensity, old->specularIntensity) || image != old->image ||
           normalMap != old->normalMap;
}

} // namespace veltrane
