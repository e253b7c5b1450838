#pragma once
// Filling the normal and height programs from the studio's settings, and the preview's size.
#include "platform/image.h"
#include "platform/shader_instance.h"

#include <QSizeF>

namespace veltrane {

struct StudioFields;

// Floats 0..7 and sampler 0 of the normal program.
void applyNormalUniforms(ShaderInstance& shader, const StudioFields& f, const ImageRef& image,
                         QSizeF size);
// Floats 0..4 and sampler 0 of the height program.
void applyHeightUniforms(ShaderInstance& shader, const StudioFields& f, const ImageRef& image,
                         QSizeF size);

// The preview render size: at most 768 on the longer side, never below 1, aspect kept.
QSizeF fitSize(QSize image);

// Rounds half away from zero, as every rounding in the studio does.
inline long long roundHalfAway(double v) {
    return static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace veltrane
