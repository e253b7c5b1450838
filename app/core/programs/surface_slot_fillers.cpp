#include "programs/surface_slot_fillers.h"

namespace veltrane {
namespace {

// Slots 0..2 and sampler 0, common to the four programs.
void setCommonSlots(ShaderInstance& shader, bool seamless, ImageRef plane, QSizeF size) {
    shader.setFloat(0, float(size.width()));
    shader.setFloat(1, float(size.height()));
    shader.setFloat(2, seamless ? 1.0f : 0.0f);
    shader.setImageSampler(0, std::move(plane));
}

// Radius and strength from slot 3 on, for the occlusion and curvature programs.
void setRadiusAndStrength(ShaderInstance& shader, double radius, double strength) {
    shader.setFloat(3, float(radius));
    shader.setFloat(4, float(strength));
}

// The roughness settings from slot `first` on.
void setRoughnessFrom(ShaderInstance& shader, int first, const RoughnessSettings& o) {
    shader.setFloat(first, float(o.radius));
    shader.setFloat(first + 1, float(o.base));
    shader.setFloat(first + 2, float(o.range));
    shader.setFloat(first + 3, o.invert ? 1.0f : 0.0f);
}

} // namespace

HeightInput heightInput(const Settings& s) {
    return {int(s.normalChannel()), s.generator.seamless};
}

void setAoSlots(ShaderInstance& shader, const AoSettings& o, bool seamless, ImageRef plane,
                QSizeF size) {
    setCommonSlots(shader, seamless, std::move(plane), size);
    setRadiusAndStrength(shader, o.radius, o.strength);
}

void setCurvatureSlots(ShaderInstance& shader, const CurvatureSettings& o, bool seamless,
                       ImageRef plane, QSizeF size) {
    setCommonSlots(shader, seamless, std::move(plane), size);
    setRadiusAndStrength(shader, o.radius, o.strength);
}

void setRoughnessSlots(ShaderInstance& shader, const RoughnessSettings& o, bool seamless,
                       ImageRef plane, QSizeF size) {
    setCommonSlots(shader, seamless, std::move(plane), size);
    setRoughnessFrom(shader, 3, o);
}

void setOrmSlots(ShaderInstance& shader, const SurfaceMapSettings& o, bool seamless, ImageRef plane,
                 QSizeF size) {
    setCommonSlots(shader, seamless, std::move(plane), size);
    setRadiusAndStrength(shader, o.ao.radius, o.ao.strength);
    setRoughnessFrom(shader, 5, o.roughness);
    shader.setFloat(9, float(o.orm.metallic));
}

} // namespace veltrane
