#include "platform/picked_heights.h"

#include <cmath>
#include <new>

namespace veltrane {

GreyPick greyPickOf(float channelSlot) {
    const int channel = std::isfinite(channelSlot) && std::fabs(channelSlot) < 1e6f
                            ? int(channelSlot + 0.5f) // truncates, as the program's int() does
                            : 0;
    return channel >= 1 && channel <= 3 ? GreyPick::Grey
           : channel == 4               ? GreyPick::One
                                        : GreyPick::Luminance;
}

std::shared_ptr<const PickedHeights> pickHeights(const ImageRef& image, GreyPick pick) {
    if (!image || image->pixels().format() != QImage::Format_Grayscale16)
        return nullptr;
    const QImage& px = image->pixels();
    try {
        auto out = std::make_shared<PickedHeights>();
        out->imageId = image->id();
        out->pick = pick;
        out->width = px.width();
        out->height = px.height();
        out->values.resize(std::size_t(px.width()) * std::size_t(px.height()));
        // A 16-bit texel reads as v · (1/65535) in single precision. The program's dot product
        // of (h, h, h, 1) with the weights sums from the last term up, each product rounded, as
        // llvmpipe evaluates it (every one of the 65536 heights compared); the weights that are
        // 0 add nothing, so red, green and blue give h and alpha 1. This file is built without
        // fused multiply-adds.
        constexpr float kScale = 1.0f / 65535.0f;
        for (int y = 0; y < px.height(); ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(px.constScanLine(y));
            float* row = out->values.data() + std::size_t(y) * std::size_t(px.width());
            for (int x = 0; x < px.width(); ++x) {
                const float h = float(in[x]) * kScale;
                row[x] = pick == GreyPick::One    ? 1.0f
                         : pick == GreyPick::Grey ? h
                                                  : h * 0.299f + (h * 0.587f + h * 0.114f);
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace veltrane
