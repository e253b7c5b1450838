// The two tileable surfaces and the maps derived from them.
#pragma once

#include "field.h"

#include <QString>

namespace gen {

// Heights in [0, 1] on a periodic square grid.
Field brickHeights(int size);
Field noiseHeights(int size);

// Maps derived from one height field; all reads wrap so the maps tile like the heights.
Field ambientOcclusion(const Field& height);
Field brickRoughness(const Field& height, int size);
Field noiseRoughness(const Field& height);

// Writers: 16-bit grey for heights (no banding in derived normals), 8-bit grey for the others,
// and an RGB tangent-space normal map (OpenGL Y+: green up) from central differences.
bool saveGrey16(const Field& f, const QString& path);
bool saveGrey8(const Field& f, const QString& path);
bool saveNormalMap(const Field& height, double strength, const QString& path);

} // namespace gen
