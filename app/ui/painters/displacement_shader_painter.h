#pragma once
#include "painters/image_shader_painter.h"

namespace veltrane {

// The height view's slots: the height program's, and whether it keeps the image's alpha.
struct HeightViewSlots {
    HeightSlots height;
    bool keepAlpha = false;
    bool operator==(const HeightViewSlots&) const = default;
};
inline void setHeightViewSlots(ShaderInstance& shader, const HeightViewSlots& s, ImageRef image,
                               QSizeF size) {
    setHeightSlots(shader, s.height, std::move(image), size);
    setKeepAlphaSlot(shader, s.keepAlpha);
}

// The height / displacement view.
using DisplacementShaderPainter = ImageShaderPainter<HeightViewSlots, setHeightViewSlots>;

} // namespace veltrane
