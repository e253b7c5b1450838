/*
 * Draws the lit preview from a normal map that is already rendered: paint() fills the light slots,
 * binds the map and draws, while shouldRepaint() compares the same inputs.
 */
#include "lighting_shader_painter.h"

#include "uniforms.h"

namespace veltrane {

void LightingPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setLightSlots(*shader, lightPosition, shininess, specularIntensity, size);
    shader->setImageSampler(0, normalMap);
    drawShader(painter, size, *shader, render);
}

bool LightingPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const LightingPreviewPainter*>(&oldPainter);
    // Coordinates are compared one by one because QPointF's own == is approximate and could miss a
    // small move of the light.
    return !old || !sameNumber(lightPosition.x(), old->lightPosition.x()) ||
           !sameNumber(lightPosition.y(), old->lightPosition.y()) ||
           !sameNumber(shininess, old->shininess) ||
           !sameNumber(specularIntensity, old->specularIntensity) || normalMap != old->normalMap;
}

} // namespace veltrane
