#include "material_shader_painter.h"

namespace veltrane {

void MaterialPreviewPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    setLightSlots(*shader, slots, size);
    shader->setImageSampler(0, image);
    shader->setImageSampler(1, normalMap);
    setSurfaceShadingSlots(*shader, surfaceMaps, normalMap);
    // Lit across the whole view, so a repeat is drawn as one.
    renderMapView(painter, size, *shader, render, view,
                  mapTarget(size, view, /*repeatable=*/false));
}

bool MaterialPreviewPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const MaterialPreviewPainter*>(&oldPainter);
    return !old || slots != old->slots || image != old->image || normalMap != old->normalMap ||
           view != old->view || surfaceMaps != old->surfaceMaps;
}

} // namespace veltrane
