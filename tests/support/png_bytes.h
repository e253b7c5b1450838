#pragma once
// Images as the PNG files a user would load, encoded by Qt's own writer.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace veltrane::test {

inline QByteArray encodePng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A PNG of one colour, w × h.
inline QByteArray solidPng(int w, int h, QColor colour = Qt::gray) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodePng(image);
}

} // namespace veltrane::test
