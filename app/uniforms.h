#pragma once
// Fillers of the programs' float slots and samplers, and the render sizes of the offscreen renders.
// Pure: they read settings and write a shader instance, nothing else.
#include "main_screen_state.h"
#include "platform/shader_instance.h"

#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace veltrane {

// The normal program's settings other than the target size.
struct NormalSlots {
    double strength = 2.5;
    bool invertRed = false;
    bool invertGreen = false;
    int channel = 0;
    double filterScale = 1;
    bool seamless = false;
};
NormalSlots normalSlots(const StudioFields& f); // channel is f.normalChannel()
void setNormalSlots(ShaderInstance& shader, const NormalSlots& s, ImageRef image, QSizeF size);

struct HeightSlots {
    double depthExponent = 1;
    double contrastBoost = 1;
    bool invert = false;
};
HeightSlots heightSlots(const StudioFields& f);
void setHeightSlots(ShaderInstance& shader, const HeightSlots& s, ImageRef image, QSizeF size);

// Floats 0..6 of the lighting and material programs (the light's third coordinate is always 1.2).
inline constexpr double kLightDepth = 1.2;
void setLightSlots(ShaderInstance& shader, QPointF light, double shininess,
                   double specularIntensity, QSizeF size);

// Floats 0..7 and sampler 0 of the normal program from the state as it is now.
void applyNormalUniforms(ShaderInstance& shader, const StudioFields& f, ImageRef image,
                         QSizeF size);
// Floats 0..4 and sampler 0 of the height program.
void applyHeightUniforms(ShaderInstance& shader, const StudioFields& f, ImageRef image,
                         QSizeF size);

// The normal preview's size: at most 768 on the longer side, each side at least 1.
inline constexpr int kPreviewSizeLimit = 768;
QSizeF fitSize(QSize image);

// Pixels of an offscreen render of `size`: each side rounded (halves away from zero) and clamped
// to 1..limit.
QSize rasterSize(QSizeF size, int limit);

// Rounds to the nearest whole number, halves away from zero, as every rounding in the studio.
int roundHalfAway(double v);

} // namespace veltrane
