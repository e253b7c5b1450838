#include "material_shader_painter.h"

namespace veltrane {

void setLightUniforms(ShaderInstance& s, QSizeF size, QPointF light, double shininess,
                      double specularIntensity) {
    s.setFloat(0, float(size.width()));
    s.setFloat(1, float(size.height()));
    s.setFloat(2, float(light.x()));
    s.setFloat(3, float(light.y()));
    s.setFloat(4, 1.2f); // the light stands in front of the surface
    s.setFloat(5, float(shininess));
    s.setFloat(6, float(specularIntensity));
}

void MaterialPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    ShaderInstance& s = *shader;
    setLightUniforms(s, size, lightPosition, shininess, specularIntensity);
    s.setImageSampler(0, image);
    s.setImageSampler(1, normalMap);
    drawShader(painter, size, s, render);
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
