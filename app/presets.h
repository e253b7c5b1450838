/*
 * Supplies named sets of settings as two compile-time tables of plain structs.
 */
#pragma once
// Quick presets for the normal generator and photo presets for photo prep, as tables.
#include <array>

namespace veltrane {

struct QuickPreset {
    const char* name;
    double bumpStrength;
    bool invertRed;
    bool invertGreen;
    int heightSource;
    double filterScale;
    bool seamless;
};

// Rows are filled by position, so a field added or moved in QuickPreset must be matched in each
// row; swapping two bools would still compile. DirectX differs from Default only in invertGreen.
inline constexpr std::array<QuickPreset, 5> kQuickPresets{{
    {"Default", 2.5, false, false, 0, 1, false},
    {"DirectX", 2.5, false, true, 0, 1, false},
    {"Fine Detail", 4.5, false, false, 0, 1, false},
    {"Deep Surface", 5.0, false, false, 0, 2, false},
    {"Seamless Tiled", 3.0, false, false, 0, 1, true},
}};

struct PhotoPreset {
    const char* name;
    double detailRadius;
    double detailAmount;
    double smoothing;
    double photoContrast;
    bool photoInvert;
};

inline constexpr std::array<PhotoPreset, 3> kPhotoPresets{{
    {"Printed detail", 6, 0.85, 0.05, 1.05, false},
    {"Soft surface", 14, 0.5, 0.4, 1.15, false},
    {"Raw luminance", 1, 0, 0, 1, false},
}};

} // namespace veltrane
