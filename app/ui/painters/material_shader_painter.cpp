#include "painters/material_shader_painter.h"

namespace veltrane {

void MaterialPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    // Lit across the whole view, so a repeat is drawn as one.
    const MapTarget target = mapTarget(size, view, /*repeatable=*/false);
    setLightSlots(*shader, slots, target.size);
    shader->setImageSampler(0, image);
    shader->setImageSampler(1, normalMap);
    setSurfaceShadingSlots(*shader, surfaceMaps, normalMap);
    renderMapView(painter, size, *shader, render, view, target);
}

bool MaterialPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const MaterialPreviewPainter*>(&oldPainter);
    return !old || slots != old->slots || image != old->image || normalMap != old->normalMap ||
           view != old->view || surfaceMaps != old->surfaceMaps;
}

} // namespace veltrane
