#pragma once
#include "uniforms.h"
#include "view_painter.h"

namespace veltrane {

// The height / displacement view, evaluated live from the height image.
class DisplacementShaderPainter final : public ViewPainter {
public:
    DisplacementShaderPainter(ShaderRef shader, ImageRef image, const HeightSlots& slots)
        : shader(std::move(shader))
        , image(std::move(image))
        , slots(slots) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const HeightSlots slots;
};

} // namespace veltrane
