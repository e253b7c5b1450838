#pragma once
// Fillers of the ambient occlusion, curvature, roughness and ORM programs' slots. Pure, like the
// normal and height programs' fillers: they read settings and write a shader instance.
#include "main_screen_state.h"
#include "map_options.h"
#include "platform/shader_instance.h"

#include <QSizeF>

namespace veltrane {

// The height the maps read and how their edges are taken: the normal map's channel and seamless
// setting, so that every map of a set is made from the same height and tiles alike.
struct HeightInput {
    int channel = 0; // 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    bool seamless = false;
    bool operator==(const HeightInput&) const = default;
};
HeightInput heightInput(const StudioFields& f); // channel is f.normalChannel()

// Floats 0..5 and sampler 0: size, channel, seamless, radius, strength.
void setAoSlots(ShaderInstance& shader, const AoOptions& o, HeightInput in, ImageRef image,
                QSizeF size);
// Floats 0..5 and sampler 0: size, channel, seamless, radius, strength.
void setCurvatureSlots(ShaderInstance& shader, const CurvatureOptions& o, HeightInput in,
                       ImageRef image, QSizeF size);
// Floats 0..7 and sampler 0: size, channel, seamless, radius, base, range, invert (1 or 0).
void setRoughnessSlots(ShaderInstance& shader, const RoughnessOptions& o, HeightInput in,
                       ImageRef image, QSizeF size);
// Floats 0..10 and sampler 0: size, channel, seamless, the occlusion's radius and strength, the
// roughness's radius, base, range and invert, metallic.
void setOrmSlots(ShaderInstance& shader, const SurfaceMapOptions& o, HeightInput in,
                 ImageRef image, QSizeF size);

} // namespace veltrane
