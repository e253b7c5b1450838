#pragma once
#include "image_shader_painter.h"

namespace veltrane {

// The normal map view.
using NormalShaderPainter = ImageShaderPainter<NormalSlots, setNormalSlots>;

} // namespace veltrane
