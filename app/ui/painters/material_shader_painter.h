#pragma once
#include "painters/view_painter.h"
#include "programs/slot_fillers.h"
#include "view/map_view.h"

namespace veltrane {

// The material preview: the base image lit through the rendered normal map, and shaded with the
// occlusion and roughness of an ORM image when one is given.
class MaterialPreviewPainter final : public ViewPainter {
public:
    MaterialPreviewPainter(ShaderRef shader, ImageRef image, ImageRef normalMap,
                           const LightSlots& slots, const MapView& view = {},
                           ImageRef surfaceMaps = nullptr)
        : shader(std::move(shader))
        , image(std::move(image))
        , normalMap(std::move(normalMap))
        , slots(slots)
        , view(view)
        , surfaceMaps(std::move(surfaceMaps)) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const ImageRef normalMap;
    const LightSlots slots;
    const MapView view;
    const ImageRef surfaceMaps; // null: lit without them
};

} // namespace veltrane
