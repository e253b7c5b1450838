#include "painters/surface_map_painter.h"

#include "export/map_export.h"

namespace veltrane {

void SurfaceMapPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    applySurfaceMapUniforms(*shader, map, settings, seamless, plane, size);
    drawShader(painter, size, *shader, render);
}

bool SurfaceMapPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const SurfaceMapPainter*>(&oldPainter);
    return !old || shader != old->shader || plane != old->plane || map != old->map ||
           settings != old->settings || seamless != old->seamless;
}

} // namespace veltrane
