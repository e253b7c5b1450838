#pragma once
// Photo prep: turns a colour photo into a grey height image by removing broad lighting with a
// local high-pass (the mean of 17 sparse samples around each pixel), then smoothing and
// stretching the tones. Pure CPU code; it reads only its arguments.
#include "platform/images/image.h"
#include "settings/settings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace veltrane {

struct PhotoPrepOptions {
    double radius = 6;         // pixels; rounded and limited to 1..64
    double detailAmount = 0.8; // 0 keeps the channel value, 1 takes the pure high-pass
    double smoothing = 0.1;    // 0 none, 1 the local mean itself
    double contrast = 1.1;     // tone stretch about mid grey; 1 leaves tones unchanged
    bool invert = false;       // flip the final tone
    std::int64_t channel = 0;  // 1 red, 2 green, 3 blue, 4 alpha, anything else luminance
    bool wrap = false;         // true wraps the mean's samples round the edges, false clamps
};

// The options a run takes from the studio's current settings.
PhotoPrepOptions photoPrepOptionsFrom(const Settings& settings);

struct PhotoPrepOffset {
    int dx = 0;
    int dy = 0; // positive points down the image
    bool operator==(const PhotoPrepOffset&) const = default;
};

// The whole-pixel radius the filter uses for a requested radius: rounded half away from zero,
// then limited to 1..64.
int photoPrepRadius(double radius);

// The sixteen sample offsets around a pixel at whole radius r: for each of eight directions,
// one at full and one at half radius. Repeats (and (0, 0)) are kept.
std::array<PhotoPrepOffset, 16> photoPrepOffsets(int r);

// Which row kernel the fast form runs: the widest the processor offers (AVX2 on x86-64), or the
// baseline one everywhere. Both give the same bytes; tests run both.
enum class PhotoPrepKernel { Best, Portable };

// The filter on raw bytes. `rgba` holds width × height pixels of premultiplied 8-bit RGBA, rows
// packed from the top-left; `out` receives as many pixels (g, g, g, 255). `threads` bands the
// rows over that many threads (0: one per core); the bytes do not depend on it.
void photoPrepPixels(int width, int height, const std::uint8_t* rgba, std::uint8_t* out,
                     const PhotoPrepOptions& options, int threads = 0,
                     PhotoPrepKernel kernel = PhotoPrepKernel::Best);

// The filter on an image: a new grey image of the same size, or the input itself when its pixels
// cannot be read (an empty image). Synchronous; callers run it off the interface thread. Throws
// std::bad_alloc when the working buffers or the result cannot be allocated.
ImageRef applyPhotoPrep(ImageRef image, const PhotoPrepOptions& options, int threads = 0);

} // namespace veltrane
