#pragma once
// The height that the occlusion, curvature, roughness and ORM programs read: the chosen channel of
// the height image, picked once on the CPU as a 16-bit value and packed into an 8-bit RGBA image,
// high byte in red and low byte in green; alpha holds the image's alpha (8 bits), for the maps
// that keep it. The programs then read two bytes a tap instead of
// weighing four channels, and llvmpipe fetches 8-bit RGBA on its fast path (16-bit textures
// measured several times slower here), while 16-bit heights keep every bit.
#include "platform/images/image.h"

namespace veltrane {

// Channel 0 is the luminance (0.299, 0.587, 0.114, as the normal program weighs it), 1 to 4 red,
// green, blue and alpha. Nothing when the image is empty or memory runs out.
ImageRef heightPlane(const ImageRef& image, int channel);

// The 16-bit height packed at (x, y) of a plane.
int planeHeight(const ImageRef& plane, int x, int y);

} // namespace veltrane
