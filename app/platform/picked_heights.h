#pragma once
// The heights the normal program reads from a 16-bit grey image, picked on the CPU: one float a
// pixel, what its fetch of the texel and weighing of the chosen channel give, bit for bit. The
// program then fetches one four-byte float a tap, on llvmpipe's fast path, and weighs nothing:
// a 2048² map draws in about three quarters of the time of reading the samples packed.
#include "platform/image.h"

#include <cstdint>
#include <memory>

namespace veltrane {

// Which height a channel setting picks from a grey image: the luminance weighs three equal
// channels, red, green and blue each give the grey, alpha (opaque) gives 1.
enum class GreyPick { Luminance, Grey, One };

// The pick of the program's channel slot (0 luminance, 1 to 4 red to alpha, rounded as the
// program rounds it; anything else is the luminance).
GreyPick greyPickOf(float channelSlot);

struct PickedHeights {
    std::uint64_t imageId = 0;
    GreyPick pick = GreyPick::Luminance;
    int width = 0;
    int height = 0;
    std::unique_ptr<float[]> values; // rows of `width`, top first
    std::size_t count() const { return std::size_t(width) * std::size_t(height); }
};

// Nothing unless the image is 16-bit grey or when memory runs out. Safe on any thread.
std::shared_ptr<const PickedHeights> pickHeights(const ImageRef& image, GreyPick pick);

} // namespace veltrane
