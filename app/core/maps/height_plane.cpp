#include "maps/height_plane.h"

#include <cmath>
#include <cstdint>

namespace veltrane {
namespace {

// The 16-bit height of a pixel of four samples; toSixteen scales a sample to 0..65535.
template <typename Sample> int pick(const Sample* px, int channel, double toSixteen) {
    if (channel >= 1 && channel <= 4)
        return static_cast<int>(px[channel - 1] * toSixteen);
    return static_cast<int>(
        std::lround((0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) * toSixteen));
}

void put(uchar* out, int height, int alpha) {
    out[0] = static_cast<uchar>(height >> 8);
    out[1] = static_cast<uchar>(height & 0xff);
    out[2] = 0;
    out[3] = static_cast<uchar>(alpha);
}

// The pixel's alpha in 0..255 (rounded from 16 bits), or opaque for grey.
template <typename Sample> int alphaOf(const Sample* px, int stride) {
    if (stride == 1)
        return 255;
    if constexpr (sizeof(Sample) == 1)
        return px[3];
    else
        return (px[3] * 255 + 32767) / 65535;
}

template <typename Sample>
void fill(QImage& plane, const QImage& source, int stride, int channel, double toSixteen) {
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const Sample*>(source.constScanLine(y));
        uchar* out = plane.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            put(out + 4 * x,
                stride == 1 ? (channel == 4 ? 65535 : int(in[x]))
                            : pick(in + stride * x, channel, toSixteen),
                alphaOf(in + stride * x, stride));
    }
}

} // namespace

ImageRef heightPlane(const ImageRef& image, int channel) {
    if (!image)
        return nullptr;
    const QImage& px = image->pixels();
    QImage plane(px.size(), QImage::Format_RGBA8888);
    if (plane.isNull())
        return nullptr;
    if (px.format() == QImage::Format_Grayscale16) // opaque grey: every channel but alpha alike
        fill<std::uint16_t>(plane, px, 1, channel, 1.0);
    else if (px.format() == QImage::Format_RGBA64)
        fill<std::uint16_t>(plane, px, 4, channel, 1.0);
    else
        fill<std::uint8_t>(plane, px.convertedTo(QImage::Format_RGBA8888), 4, channel, 257.0);
    return Image::create(std::move(plane));
}

int planeHeight(const ImageRef& plane, int x, int y) {
    const uchar* px = plane->pixels().constScanLine(y) + 4 * x;
    return px[0] << 8 | px[1];
}

} // namespace veltrane
