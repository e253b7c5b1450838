/*
 * Draws the height view by refilling the shader's slots from the painter's fields on every paint,
 * and compares those same fields to decide whether a new painter needs a repaint.
 */
#include "displacement_shader_painter.h"

#include "uniforms.h"

namespace veltrane {

void DisplacementShaderPainter::paint(QPainter& painter, QSizeF size,
                                      const RenderFn& render) const {
    setHeightSlots(*shader, {depthExponent, contrastBoost, invert}, image, size);
    drawShader(painter, size, *shader, render);
}

bool DisplacementShaderPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const DisplacementShaderPainter*>(&oldPainter);
    // The null test comes first: a painter of another type casts to null and must not be
    // dereferenced.
    return !old || !sameNumber(depthExponent, old->depthExponent) ||
           !sameNumber(contrastBoost, old->contrastBoost) || invert != old->invert ||
           image != old->image;
}

} // namespace veltrane
