#pragma once
// Small images for GL tests and a read-back helper. Tests build their fixtures pixel by pixel so
// the expected values can be worked out by hand.
#include "platform/gl/render_service.h"
#include "platform/images/image.h"

#include <QFile>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>

namespace veltrane::test {

struct Px {
    int r, g, b, a;
};
inline bool operator==(Px x, Px y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// 8-bit image from a function of (x, y) giving RGBA bytes.
inline ImageRef rgba8(int w, int h, const std::function<std::array<int, 4>(int, int)>& px) {
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const auto c = px(x, y);
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = static_cast<uchar>(c[k]);
        }
    }
    return Image::create(std::move(img));
}

// Opaque grey 8-bit image from a function giving the byte.
inline ImageRef grey8(int w, int h, const std::function<int(int, int)>& v) {
    return rgba8(w, h, [&](int x, int y) {
        const int g = v(x, y);
        return std::array<int, 4>{g, g, g, 255};
    });
}

// Opaque grey 16-bit image from a function giving the 16-bit value.
inline ImageRef grey16(int w, int h, const std::function<int(int, int)>& v) {
    QImage img(w, h, QImage::Format_RGBA64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto g = static_cast<std::uint16_t>(v(x, y));
            row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = g;
            row[4 * x + 3] = 0xffff;
        }
    }
    return Image::create(std::move(img));
}

// The same heights as one 16-bit grey plane, the layout 16-bit grey files decode to.
inline ImageRef grey16Plane(int w, int h, const std::function<int(int, int)>& v) {
    QImage img(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<std::uint16_t>(v(x, y));
    }
    return Image::create(std::move(img));
}

inline Px at(const ImageRef& img, int x, int y) {
    const QImage& p = img->pixels();
    if (img->isDeep()) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(p.constScanLine(y));
        return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    const uchar* row = p.constScanLine(y);
    return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
}

inline QByteArray shippedSource(const QString& key) {
    QFile f(QStringLiteral(":/") + key);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace veltrane::test
