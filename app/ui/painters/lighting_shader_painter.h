#pragma once
#include "painters/view_painter.h"
#include "programs/slot_fillers.h"

namespace veltrane {

// The 3D light preview: a sphere wearing the rendered normal map under one light.
class LightingPreviewPainter final : public ViewPainter {
public:
    LightingPreviewPainter(ShaderRef shader, ImageRef normalMap, const LightSlots& slots)
        : shader(std::move(shader))
        , normalMap(std::move(normalMap))
        , slots(slots) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef normalMap;
    const LightSlots slots;
};

} // namespace veltrane
