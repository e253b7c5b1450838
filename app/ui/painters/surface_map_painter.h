#pragma once
#include "maps/map_table.h"
#include "painters/view_painter.h"
#include "settings/settings.h"

namespace veltrane {

// The Maps view: the program of one of the maps read from the height plane, evaluated live from
// the plane on every paint, with the settings of the maps and the normal map's edges.
class SurfaceMapPainter final : public ViewPainter {
public:
    SurfaceMapPainter(ShaderRef shader, ImageRef plane, MapId map,
                      const SurfaceMapSettings& settings, bool seamless, bool keepAlpha = false)
        : shader(std::move(shader))
        , plane(std::move(plane))
        , map(map)
        , settings(settings)
        , seamless(seamless)
        , keepAlpha(keepAlpha) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef plane;
    const MapId map;
    const SurfaceMapSettings settings;
    const bool seamless;
    const bool keepAlpha; // the plane's alpha (the source's) in the map
};

} // namespace veltrane
