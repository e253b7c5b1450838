#include "surface_uniforms.h"

namespace veltrane {
namespace {

// Slots 0..3 and sampler 0, common to the four programs.
void setCommonSlots(ShaderInstance& shader, HeightInput in, ImageRef image, QSizeF size) {
    shader.setFloat(0, float(size.width()));
    shader.setFloat(1, float(size.height()));
    shader.setFloat(2, float(in.channel));
    shader.setFloat(3, in.seamless ? 1.0f : 0.0f);
    shader.setImageSampler(0, std::move(image));
}

// The roughness settings from slot `first` on.
void setRoughnessFrom(ShaderInstance& shader, int first, const RoughnessOptions& o) {
    shader.setFloat(first, float(o.radius));
    shader.setFloat(first + 1, float(o.base));
    shader.setFloat(first + 2, float(o.range));
    shader.setFloat(first + 3, o.invert ? 1.0f : 0.0f);
}

} // namespace

HeightInput heightInput(const StudioFields& f) {
    return {f.normalChannel(), f.seamless};
}

void setAoSlots(ShaderInstance& shader, const AoOptions& o, HeightInput in, ImageRef image,
                QSizeF size) {
    setCommonSlots(shader, in, std::move(image), size);
    shader.setFloat(4, float(o.radius));
    shader.setFloat(5, float(o.strength));
}

void setCurvatureSlots(ShaderInstance& shader, const CurvatureOptions& o, HeightInput in,
                       ImageRef image, QSizeF size) {
    setCommonSlots(shader, in, std::move(image), size);
    shader.setFloat(4, float(o.radius));
    shader.setFloat(5, float(o.strength));
}

void setRoughnessSlots(ShaderInstance& shader, const RoughnessOptions& o, HeightInput in,
                       ImageRef image, QSizeF size) {
    setCommonSlots(shader, in, std::move(image), size);
    setRoughnessFrom(shader, 4, o);
}

void setOrmSlots(ShaderInstance& shader, const SurfaceMapOptions& o, HeightInput in,
                 ImageRef image, QSizeF size) {
    setCommonSlots(shader, in, std::move(image), size);
    shader.setFloat(4, float(o.ao.radius));
    shader.setFloat(5, float(o.ao.strength));
    setRoughnessFrom(shader, 6, o.roughness);
    shader.setFloat(10, float(o.orm.metallic));
}

} // namespace veltrane
