#include "programs/slot_fillers.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

float sign(bool inverted) {
    return inverted ? -1.0f : 1.0f;
}
float onOff(bool on) {
    return on ? 1.0f : 0.0f;
}
} // namespace

std::optional<ProgramLayout> programLayout(const QString& key) {
    static const struct {
        const char* key;
        ProgramLayout layout;
    } table[] = {
        {"shaders/normal_map.frag",
         {8, 1, 6, 3, "KERNEL_RADIUS", "NORMAL_GRADIENTS_OUT", "NORMAL_GRADIENTS_IN",
          "NORMAL_GREY_PLANE", "NORMAL_ROW_PAIRS"}},
        {"shaders/displacement_map.frag", {5, 1}},
        {"shaders/lighting_preview.frag", {7, 1}},
        {"shaders/material_preview.frag", {8, 3}},
        // The rest of a PBR set; each reads a height plane (height_plane.h).
        {"shaders/ao_map.frag", {5, 1}},
        {"shaders/curvature_map.frag", {5, 1}},
        {"shaders/roughness_map.frag", {7, 1}},
        {"shaders/orm_map.frag", {10, 1}},
    };
    for (const auto& row : table)
        if (key == QLatin1String(row.key))
            return row.layout;
    return std::nullopt;
}

int roundHalfAway(double v) {
    // std::lround rounds halves away from zero; the clamp keeps it inside int for huge sizes.
    return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9)));
}

NormalSlots normalSlots(const Settings& s) {
    NormalSlots slots = s.generator;
    slots.heightSource = s.normalChannel();
    return slots;
}

void setNormalSlots(ShaderInstance& shader, const NormalSlots& s, ImageRef image, QSizeF size) {
    shader.setFloat(0, float(size.width()));
    shader.setFloat(1, float(size.height()));
    shader.setFloat(2, float(s.bumpStrength));
    shader.setFloat(3, sign(s.invertRed));
    shader.setFloat(4, sign(s.invertGreen));
    shader.setFloat(5, float(int(s.heightSource)));
    shader.setFloat(6, float(int(s.kernel)));
    shader.setFloat(7, onOff(s.seamless));
    shader.setImageSampler(0, std::move(image));
}

void setHeightSlots(ShaderInstance& shader, const HeightSlots& s, ImageRef image, QSizeF size) {
    shader.setFloat(0, float(size.width()));
    shader.setFloat(1, float(size.height()));
    shader.setFloat(2, float(s.depthExponent));
    shader.setFloat(3, float(s.contrastBoost));
    shader.setFloat(4, onOff(s.invert)); // a switch here, not a sign
    shader.setImageSampler(0, std::move(image));
}

LightSlots lightSlots(const Settings& s) {
    return {s.lighting.lightPosition, s.lighting.shininess, s.lighting.specularIntensity};
}

void setLightSlots(ShaderInstance& shader, const LightSlots& s, QSizeF size) {
    shader.setFloat(0, float(size.width()));
    shader.setFloat(1, float(size.height()));
    shader.setFloat(2, float(s.light.x()));
    shader.setFloat(3, float(s.light.y()));
    shader.setFloat(4, float(kLightDepth));
    shader.setFloat(5, float(s.shininess));
    shader.setFloat(6, float(s.specularIntensity));
}

void setSurfaceShadingSlots(ShaderInstance& shader, ImageRef surfaceMaps, ImageRef standIn) {
    shader.setFloat(7, onOff(bool(surfaceMaps)));
    shader.setImageSampler(2, surfaceMaps ? std::move(surfaceMaps) : std::move(standIn));
}

void applyNormalUniforms(ShaderInstance& shader, const Settings& s, ImageRef image, QSizeF size) {
    setNormalSlots(shader, normalSlots(s), std::move(image), size);
}

void applyHeightUniforms(ShaderInstance& shader, const Settings& s, ImageRef image, QSizeF size) {
    setHeightSlots(shader, s.heightView, std::move(image), size);
}

QSizeF fitSize(QSize image) {
    const double longer = std::max(image.width(), image.height());
    const double scale = longer > kPreviewSizeLimit ? kPreviewSizeLimit / longer : 1.0;
    return QSizeF(std::max(1, roundHalfAway(image.width() * scale)),
                  std::max(1, roundHalfAway(image.height() * scale)));
}

QSize rasterSize(QSizeF size, int limit) {
    return QSize(std::clamp(roundHalfAway(size.width()), 1, limit),
                 std::clamp(roundHalfAway(size.height()), 1, limit));
}

} // namespace veltrane
