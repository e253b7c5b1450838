#include "platform/images/map_samples.h"

namespace veltrane {

namespace {

// The pixels as RGBA64 or RGBA8888 (straight alpha), or Grayscale8 / Grayscale16 as they are.
QImage readable(const QImage& pixels) {
    switch (pixels.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
    case QImage::Format_Grayscale16:
        return pixels;
    default:
        return pixels.convertToFormat(isDeepFormat(pixels.format()) ? QImage::Format_RGBA64
                                                                    : QImage::Format_RGBA8888);
    }
}

bool isGrey(QImage::Format f) {
    return f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16;
}
bool isWide(QImage::Format f) {
    return f == QImage::Format_RGBA64 || f == QImage::Format_RGBX64 ||
           f == QImage::Format_Grayscale16;
}

// Pixel x of row `line` as R, G, B, A in the source's own range.
struct Pixel {
    std::uint32_t r, g, b, a;
};
Pixel pixelAt(const uchar* line, int x, bool wide, bool grey) {
    if (wide) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(line);
        if (grey)
            return {s[x], s[x], s[x], 0xFFFF};
        const std::uint16_t* p = s + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    if (grey)
        return {line[x], line[x], line[x], 0xFF};
    const uchar* p = line + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Auto's layout: grey when every pixel is, alpha only when some pixel is not opaque.
PngColour smallestLayout(const QImage& image, bool wide, bool grey) {
    const std::uint32_t max = wide ? 0xFFFF : 0xFF;
    if (grey)
        return PngColour::Grey;
    bool allGrey = true, opaque = true;
    for (int y = 0; y < image.height() && (allGrey || opaque); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const Pixel p = pixelAt(line, x, wide, false);
            allGrey = allGrey && p.r == p.g && p.r == p.b;
            opaque = opaque && p.a == max;
        }
    }
    if (allGrey)
        return opaque ? PngColour::Grey : PngColour::GreyAlpha;
    return opaque ? PngColour::Rgb : PngColour::Rgba;
}

} // namespace

Result<MapSamples> mapSamples(const ImageRef& image, PngColour colour, int bits) {
    if (!image)
        return Error{QStringLiteral("there is no image")};
    if (bits != 8 && bits != 16)
        return Error{QStringLiteral("%1 bits a channel cannot be written").arg(bits)};
    MapSamples out;
    out.pixels = readable(image->pixels());
    if (out.pixels.isNull())
        return Error{QStringLiteral("out of memory")};
    out.wide = isWide(out.pixels.format()), out.grey = isGrey(out.pixels.format());
    if (colour == PngColour::Auto)
        colour = smallestLayout(out.pixels, out.wide, out.grey);
    out.width = out.pixels.width(), out.height = out.pixels.height();
    out.channels = pngChannels(colour), out.bits = bits;
    return out;
}

void MapSamples::row(int y, std::uint16_t* dst) const {
    const auto put = [this](std::uint32_t v) -> std::uint16_t {
        if (!wide && bits == 16)
            return std::uint16_t(v * 257);
        if (wide && bits == 8)
            return std::uint16_t((v * 255 + 32767) / 65535);
        return std::uint16_t(v);
    };
    const uchar* line = pixels.constScanLine(y);
    for (int x = 0; x < width; ++x) {
        const Pixel p = pixelAt(line, x, wide, grey);
        if (channels >= 3) {
            *dst++ = put(p.r), *dst++ = put(p.g), *dst++ = put(p.b);
        } else {
            *dst++ = put(grey ? p.r : (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
        }
        if (hasAlpha())
            *dst++ = put(p.a);
    }
}

} // namespace veltrane
