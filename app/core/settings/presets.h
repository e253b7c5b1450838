#pragma once
// Quick presets for the normal generator, photo presets for photo prep and looks for the surface
// maps, as data: each names a whole group of settings, and applyPreset/applyPhotoPreset are the
// one way to put it in place, in the studio and on the command line alike.
#include "settings/settings.h"

#include <QString>
#include <array>

namespace veltrane {

struct QuickPreset {
    const char* name;
    const char* chipLabel;
    GeneratorSettings generator; // the whole group; unnamed fields take their defaults
};

inline constexpr std::array<QuickPreset, 5> kQuickPresets{{
    {"Default", "Default (OpenGL)", {}},
    {"DirectX", "DirectX / Unreal", {.invertGreen = true}},
    {"Fine Detail", "Fine Detail", {.bumpStrength = 4.5}},
    {"Deep Surface", "Deep Surface", {.bumpStrength = 5.0, .kernel = Kernel::Medium}},
    {"Seamless Tiled", "Seamless Tiled", {.bumpStrength = 3.0, .seamless = true}},
}};

struct PhotoPreset {
    const char* name;
    PhotoPrepSettings photoPrep; // enabled: a photo preset turns photo prep on
};

inline constexpr std::array<PhotoPreset, 3> kPhotoPresets{{
    {"Printed detail",
     {.enabled = true,
      .detailRadius = 6,
      .detailAmount = 0.85,
      .smoothing = 0.05,
      .contrast = 1.05}},
    {"Soft surface",
     {.enabled = true,
      .detailRadius = 14,
      .detailAmount = 0.5,
      .smoothing = 0.4,
      .contrast = 1.15}},
    {"Raw luminance",
     {.enabled = true, .detailRadius = 1, .detailAmount = 0, .smoothing = 0, .contrast = 1}},
}};

// A look for the occlusion, curvature and roughness maps together. The ORM map's metallic is left
// as it is: it says what the material is, not how its relief reads.
struct MapsPreset {
    const char* name;
    const char* tip;
    AoSettings ao;
    CurvatureSettings curvature;
    RoughnessSettings roughness;
};

inline constexpr std::array<MapsPreset, 3> kMapsPresets{{
    {"Balanced", "The starting values of the four maps", {}, {}, {}},
    {"Soft occlusion",
     "Wide, gentle shading and broad curvature: worn stone, plaster, soil",
     {.radius = 44, .strength = 1.4},
     {.radius = 10, .strength = 4},
     {.radius = 8, .base = 0.6, .range = 0.25}},
    {"Crisp cavities",
     "Tight, dark creases and sharp edges: bricks, tiles, machined parts",
     {.radius = 8, .strength = 3.2},
     {.radius = 2, .strength = 12},
     {.radius = 2, .base = 0.45, .range = 0.5}},
}};

// The preset of that name; case matters unless `anyCase` (names typed on a command line).
const QuickPreset* findQuickPreset(const QString& name, bool anyCase = false);
const PhotoPreset* findPhotoPreset(const QString& name, bool anyCase = false);
const MapsPreset* findMapsPreset(const QString& name, bool anyCase = false);

inline void applyPreset(Settings& s, const QuickPreset& p) {
    s.generator = p.generator;
}
inline void applyPhotoPreset(Settings& s, const PhotoPreset& p) {
    s.photoPrep = p.photoPrep;
}
inline void applyPreset(Settings& s, const MapsPreset& p) {
    s.maps.ao = p.ao;
    s.maps.curvature = p.curvature;
    s.maps.roughness = p.roughness;
}

} // namespace veltrane
