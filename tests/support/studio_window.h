#pragma once
// Helpers for suites that build the real window: the themed application and pixel probes.
#include "veltrane_app.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

namespace veltrane::test {

// Applies the studio's title, locale and theme once per process.
inline void ensureStudioTheme() {
    static bool done = false;
    if (!done) {
        configureApplication(*qApp);
        done = true;
    }
}

inline QImage grabImage(QWidget* w) {
    return w->grab().toImage();
}

inline QRgb pixelAt(const QImage& img, int x, int y) {
    const qreal dpr = img.devicePixelRatio();
    return img.pixel(int(x * dpr), int(y * dpr)) | 0xFF000000u;
}

} // namespace veltrane::test
