/*
 * Holds one set of inputs for the height view; since the fields are const, a changed setting needs
 * a new painter, which shouldRepaint() compares with the previous one.
 */
#pragma once
#include "view_painter.h"

namespace veltrane {

// The height / displacement view, evaluated live from the height image.
class DisplacementShaderPainter final : public ViewPainter {
public:
    DisplacementShaderPainter(ShaderRef shader, ImageRef image, double depthExponent,
                              double contrastBoost, bool invert)
        : shader(std::move(shader))
        , image(std::move(image))
        , depthExponent(depthExponent)
        , contrastBoost(contrastBoost)
        , invert(invert) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    // Only the reference is const: paint(), itself const, still writes slots on the instance
    // behind it.
    const ShaderRef shader;
    const ImageRef image;
    const double depthExponent;
    const double contrastBoost;
    const bool invert;
};

} // namespace veltrane
