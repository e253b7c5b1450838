#pragma once
#include "slot_fillers.h"
#include "view_painter.h"

namespace veltrane {

// A view evaluated live from the height image on every paint by one program whose slots `fill`
// sets from a plain value; it repaints when that value or the image differs.
template <typename Slots, void (*fill)(ShaderInstance&, const Slots&, ImageRef, QSizeF)>
class ImageShaderPainter final : public ViewPainter {
public:
    ImageShaderPainter(ShaderRef shader, ImageRef image, const Slots& slots)
        : shader(std::move(shader))
        , image(std::move(image))
        , slots(slots) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override {
        fill(*shader, slots, image, size);
        drawShader(painter, size, *shader, render);
    }
    bool shouldRepaint(const ViewPainter& oldPainter) const override {
        const auto* old = dynamic_cast<const ImageShaderPainter*>(&oldPainter);
        return !old || slots != old->slots || image != old->image;
    }

    const ShaderRef shader;
    const ImageRef image;
    const Slots slots;
};

} // namespace veltrane
