#pragma once
// The image the live views draw from. Maps are made at the source's full size, but the views stay
// interactive only up to a size: a larger image is shown through a copy averaged down, made once
// per image on a worker thread.
#include "platform/images/image.h"

namespace veltrane {

// The longest side of the image a live view draws from.
inline constexpr int kViewSideLimit = 2048;

// `image` itself when its longer side is at most kViewSideLimit, otherwise a copy at
// cappedSize(size, kViewSideLimit) whose pixels are box averages, as a capped decode gives them.
// Null for a null image or when memory runs out.
ImageRef viewImageOf(const ImageRef& image);

} // namespace veltrane
