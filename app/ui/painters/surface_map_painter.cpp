#include "painters/surface_map_painter.h"

#include "maps/map_table.h"

namespace veltrane {

void SurfaceMapPainter::paint(QPainter& painter, QSizeF size, const RenderFn& render) const {
    // Only the maps' settings and the edges reach these programs; the rest keep their defaults.
    Settings s;
    s.maps = settings;
    s.generator.seamless = seamless;
    s.output.keepAlpha = keepAlpha;
    applyMapUniforms(*shader, map, s, plane, size);
    drawShader(painter, size, *shader, render);
}

bool SurfaceMapPainter::shouldRepaint(const ViewPainter& oldPainter) const {
    const auto* old = dynamic_cast<const SurfaceMapPainter*>(&oldPainter);
    return !old || shader != old->shader || plane != old->plane || map != old->map ||
           settings != old->settings || seamless != old->seamless || keepAlpha != old->keepAlpha;
}

} // namespace veltrane
