#pragma once
// A realistic normal map for the encoder and export benchmarks: 3×3 Sobel normals of a height
// field, y up the image, encoded as the normal program writes them.
#include <QImage>
#include <cmath>

namespace veltrane::bench {

// height(x, y) gives 0..1 for any x, y (the caller decides how edges are taken).
template <typename Height> QImage sobelNormalMap(int w, int h, float strength, Height height) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const float gx = (height(x + 1, y - 1) + 2 * height(x + 1, y) + height(x + 1, y + 1) -
                              height(x - 1, y - 1) - 2 * height(x - 1, y) - height(x - 1, y + 1)) /
                             8;
            const float gy = (height(x - 1, y - 1) + 2 * height(x, y - 1) + height(x + 1, y - 1) -
                              height(x - 1, y + 1) - 2 * height(x, y + 1) - height(x + 1, y + 1)) /
                             8;
            const float nx = -strength * gx, ny = -strength * gy;
            const float len = std::sqrt(nx * nx + ny * ny + 1);
            uchar* p = row + 4 * x;
            p[0] = uchar(std::lround((nx / len * 0.5f + 0.5f) * 255));
            p[1] = uchar(std::lround((ny / len * 0.5f + 0.5f) * 255));
            p[2] = uchar(std::lround((1 / len * 0.5f + 0.5f) * 255));
            p[3] = 255;
        }
    }
    return image;
}

} // namespace veltrane::bench
