#pragma once
#include "uniforms.h"
#include "view_painter.h"

namespace veltrane {

// The normal map view, evaluated live from the height image on every paint.
class NormalShaderPainter final : public ViewPainter {
public:
    NormalShaderPainter(ShaderRef shader, ImageRef image, const NormalSlots& slots)
        : shader(std::move(shader))
        , image(std::move(image))
        , slots(slots) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const NormalSlots slots;
};

} // namespace veltrane
