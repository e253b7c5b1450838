#pragma once
#include "view_painter.h"

namespace veltrane {

// The normal map view, evaluated live from the height image on every paint.
class NormalShaderPainter final : public ViewPainter {
public:
    NormalShaderPainter(ShaderRef shader, ImageRef image, double strength, bool invertRed,
                        bool invertGreen, int channel, double filterScale, bool seamless)
        : shader(std::move(shader))
        , image(std::move(image))
        , strength(strength)
        , invertRed(invertRed)
        , invertGreen(invertGreen)
        , channel(channel)
        , filterScale(filterScale)
        , seamless(seamless) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const double strength;
    const bool invertRed;
    const bool invertGreen;
    const int channel;
    const double filterScale;
    const bool seamless;
};

} // namespace veltrane
