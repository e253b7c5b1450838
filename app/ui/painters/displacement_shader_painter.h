#pragma once
#include "painters/image_shader_painter.h"

namespace veltrane {

// The height / displacement view.
using DisplacementShaderPainter = ImageShaderPainter<HeightSlots, setHeightSlots>;

} // namespace veltrane
