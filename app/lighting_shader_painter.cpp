#include "lighting_shader_painter.h"

#include "material_shader_painter.h"

namespace veltrane {

void LightingPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    ShaderInstance& s = *shader;
    setLightUniforms(s, size, lightPosition, shininess, specularIntensity);
    s.setImageSampler(0, normalMap);
    drawShader(painter, size, s, render);
}

bool LightingPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const LightingPreviewPainter*>(&oldPainter);
    return !old || !sameNumber(lightPosition.x(), old->lightPosition.x()) ||
           !sameNumber(lightPosition.y(), old->lightPosition.y()) ||
           !sameNumber(shininess, old->shininess) ||
           !sameNumber(specularIntensity, old->specularIntensity) || normalMap != old->normalMap;
}

} // namespace veltrane
