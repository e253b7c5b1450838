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

namespace {

// One row: plain loops the vectoriser takes, one for each pick.
void pickRow(const std::uint16_t* __restrict in, float* __restrict out, int n, GreyPick pick) {
    constexpr float kScale = 1.0f / 65535.0f;
    switch (pick) {
    case GreyPick::One:
        for (int x = 0; x < n; ++x)
            out[x] = 1.0f;
        break;
    case GreyPick::Grey:
        for (int x = 0; x < n; ++x)
            out[x] = float(in[x]) * kScale;
        break;
    case GreyPick::Luminance:
        for (int x = 0; x < n; ++x) {
            const float h = float(in[x]) * kScale;
            out[x] = h * 0.299f + (h * 0.587f + h * 0.114f);
        }
        break;
    }
}

} // namespace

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
        out->values.reset(new float[out->count()]); // every value is written below
        // A 16-bit texel reads as v · (1/65535) in single precision. The program's dot product
        // of (h, h, h, 1) with the weights adds the first product to the sum of the others, each
        // rounded, as llvmpipe evaluates it (every one of the 65536 heights compared); weights of
        // 0 add nothing, so red, green and blue give h and alpha 1. This file is built without
        // fused multiply-adds.
        for (int y = 0; y < px.height(); ++y)
            pickRow(reinterpret_cast<const std::uint16_t*>(px.constScanLine(y)),
                    out->values.get() + std::size_t(y) * std::size_t(px.width()), px.width(), pick);
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace veltrane
