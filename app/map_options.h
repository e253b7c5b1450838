#pragma once
// Settings of the maps made from the height image besides the normal and height maps: ambient
// occlusion, curvature, roughness and the packed ORM map. Plain values, one struct a map, each
// with its defaults and ranges here and nowhere else.
namespace veltrane {

struct SettingRange {
    double min, max;
};

// Ambient occlusion: how open each texel is to the sky above the height field.
struct AoOptions {
    double radius = 24;  // how far the horizon is sought, in texels of the height image
    double strength = 2; // how tall the relief is taken to be; 0 gives white
    static constexpr SettingRange kRadius{1, 64};
    static constexpr SettingRange kStrength{0, 4};
    bool operator==(const AoOptions&) const = default;
};

// Curvature: convex edges bright, concave creases dark, flat 0.5 grey.
struct CurvatureOptions {
    double radius = 4;   // the size of the features that count, in texels
    double strength = 6; // 0 gives flat grey
    static constexpr SettingRange kRadius{1, 32};
    static constexpr SettingRange kStrength{0, 20};
    bool operator==(const CurvatureOptions&) const = default;
};

// Roughness: an estimate from the height detail, for an artist to tune. A featureless area has the
// base value; full detail moves it by the range, up, or down when inverted.
struct RoughnessOptions {
    double radius = 3; // the scale of the detail, in texels
    double base = 0.5;
    double range = 0.4;
    bool invert = false;
    static constexpr SettingRange kRadius{1, 32};
    static constexpr SettingRange kBase{0, 1};
    static constexpr SettingRange kRange{0, 1};
    bool operator==(const RoughnessOptions&) const = default;
};

// ORM: occlusion, roughness and metallic in red, green and blue (the glTF convention). Occlusion
// and roughness come from their own maps' settings; metallic is one value for the whole map.
struct OrmOptions {
    double metallic = 0;
    static constexpr SettingRange kMetallic{0, 1};
    bool operator==(const OrmOptions&) const = default;
};

// Every setting of the four maps.
struct SurfaceMapOptions {
    AoOptions ao;
    CurvatureOptions curvature;
    RoughnessOptions roughness;
    OrmOptions orm;
    bool operator==(const SurfaceMapOptions&) const = default;
};

} // namespace veltrane
