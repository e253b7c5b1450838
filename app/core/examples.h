#pragma once
// The built-in examples: eight texture maps of two surfaces and eight colour photographs.
#include <QString>
#include <array>

namespace veltrane {

struct ExampleAsset {
    const char* path;  // asset key
    const char* label; // tile caption, viewer title and image name
    const char* kind;  // kind of map; carried, not shown
    bool isReference;  // a reference normal map opens in the viewer instead of loading
    bool photo;        // a colour photo loads with photo prep on

    QString pathText() const { return QString::fromUtf8(path); }
    QString labelText() const { return QString::fromUtf8(label); }
};

inline constexpr std::array<ExampleAsset, 8> kTextureExamples{{
    {"assets/examples/brick_heightmap.png", "Brick height", "Height", false, false},
    {"assets/examples/brick_roughness.png", "Brick rough", "Roughness", false, false},
    {"assets/examples/brick_ao.png", "Brick AO", "Ambient occlusion", false, false},
    {"assets/examples/noise_heightmap.png", "Noise height", "Height", false, false},
    {"assets/examples/noise_roughness.png", "Noise rough", "Roughness", false, false},
    {"assets/examples/noise_ao.png", "Noise AO", "Ambient occlusion", false, false},
    {"assets/examples/brick_normalmap.png", "Brick normal", "Reference", true, false},
    {"assets/examples/noise_normalmap.png", "Noise normal", "Reference", true, false},
}};

inline constexpr std::array<ExampleAsset, 8> kPhotoExamples{{
    {"assets/examples/minifig_front.png", "Minifig front", "Painted torso", false, true},
    {"assets/examples/minifig_back.png", "Minifig back", "Painted torso", false, true},
    {"assets/examples/minifig_side.png", "Minifig side", "Painted torso", false, true},
    {"assets/examples/minifig_leg_left.png", "Minifig leg", "Painted leg", false, true},
    {"assets/examples/minifig_belt.png", "Minifig belt", "Painted belt", false, true},
    {"assets/examples/minifig_crotch.png", "Minifig crotch", "Painted part", false, true},
    {"assets/examples/minifig_foot_left.png", "Minifig foot L", "Painted foot", false, true},
    {"assets/examples/minifig_foot_right.png", "Minifig foot R", "Painted foot", false, true},
}};

inline constexpr const ExampleAsset& kBrickExample = kTextureExamples[0];
inline constexpr const ExampleAsset& kFrontPhotoExample = kPhotoExamples[0];

} // namespace veltrane
