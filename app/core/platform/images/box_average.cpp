#include "platform/images/box_average.h"

namespace veltrane {
namespace {

template <typename Sample>
void averageRows(const QImage& image, QImage& out, int channels, bool alpha) {
    std::vector<int> columns;
    std::vector<quint64> sums;
    BoxRow box(image.width(), out.width(), channels, alpha, columns, sums);
    const int height = image.height();
    int outY = 0;
    int nextBoundary = int(qint64(1) * height / out.height());
    for (int y = 0; y < height; ++y) {
        box.add(reinterpret_cast<const Sample*>(image.constScanLine(y)));
        if (y + 1 == nextBoundary) {
            box.writeRow(reinterpret_cast<Sample*>(out.scanLine(outY)));
            ++outY;
            nextBoundary = int(qint64(outY + 1) * height / out.height());
        }
    }
}

} // namespace

QImage boxAveraged(const QImage& image, QSize target) {
    target = target.boundedTo(image.size());
    if (target.isEmpty())
        return {};
    if (target == image.size())
        return image;
    QImage out(target, image.format());
    if (out.isNull())
        return {};
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        averageRows<uchar>(image, out, 1, false);
        break;
    case QImage::Format_Grayscale16:
        averageRows<quint16>(image, out, 1, false);
        break;
    case QImage::Format_RGBA8888:
        averageRows<uchar>(image, out, 4, true);
        break;
    case QImage::Format_RGBA64:
        averageRows<quint16>(image, out, 4, true);
        break;
    default:
        return {};
    }
    return out;
}

} // namespace veltrane
