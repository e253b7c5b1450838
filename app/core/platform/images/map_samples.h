#pragma once
// A rendered map's pixels in the sample layout its PNG would have (grey, grey and alpha, RGB or
// RGBA at 8 or 16 bits), for the writers of the other formats: the same map gives the same
// samples in every file type.
#include "platform/images/image.h"
#include "platform/png/png_encoder.h"
#include "platform/result.h"

#include <QImage>
#include <cstdint>

namespace veltrane {

struct MapSamples {
    int width = 0, height = 0;
    int channels = 0; // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    int bits = 8;     // 8 or 16

    bool hasAlpha() const { return channels == 2 || channels == 4; }
    double top() const { return bits == 16 ? 65535.0 : 255.0; }
    // Row y's width × channels values, channel after channel; at 8 bits each is below 256. Made
    // a row at a time from the map, so a writer holds no second copy of a large one.
    void row(int y, std::uint16_t* out) const;

    QImage pixels; // the map's, in a layout row() reads
    bool wide = false, grey = false;
};

// The samples of `image` at `bits` (8 or 16) in `colour`'s layout, by the PNG encoder's rules:
// Auto takes the smallest layout that keeps every pixel (grey when R = G = B, no alpha when
// opaque); grey from colour is (299 R + 587 G + 114 B) / 1000 rounded; 16 bits to 8 is
// (v·255 + 32767) / 65535, 8 to 16 is v·257.
Result<MapSamples> mapSamples(const ImageRef& image, PngColour colour, int bits);

} // namespace veltrane
