#pragma once
// PNG encoding for map export. Qt's writer spends seconds on a 2048² map at its default zlib
// level; this one filters and deflates row bands on several cores and picks the smallest
// lossless pixel layout, so an export stays well inside its time budget.
#include "platform/files/byte_sink.h"
#include "platform/images/image.h"
#include "platform/result.h"

#include <QByteArray>
#include <QImage>
#include <functional>

namespace veltrane {

// The pixel layout written to the file.
enum class PngColour {
    Auto, // the smallest layout that keeps every pixel: grey when R = G = B, no alpha when opaque
    Rgba, // colour and alpha
    Rgb,  // colour; alpha is dropped
    GreyAlpha, // luminance and alpha
    Grey,      // luminance; alpha is dropped
};
// Samples a pixel of the layout holds: 4, 3, 2 or 1 (Auto: 1, the smallest).
int pngChannels(PngColour colour);

struct PngOptions {
    PngColour colour = PngColour::Auto;
    // 8 or 16 bits per sample, or 0 for the source's own depth: 16 only when a 16-bit source holds
    // values that 8 bits cannot express exactly.
    int bitDepth = 0;
    // Threads to deflate on; 0 uses every core. The bytes written do not depend on it.
    int threads = 0;
    // For an image still being drawn: called before rows are read with how many rows from the
    // top are needed, and returns once they are there, or false when they never will be (the
    // encoding then fails). Without it every row is taken as there.
    std::function<bool(int rows)> waitForRows;
};

// Encodes straight-alpha pixels. RGBA8888, RGBX8888, Grayscale8, RGBA64, RGBX64 and Grayscale16
// are read directly; any other format is converted first (premultiplied ones to straight alpha).
// Luminance, when a grey layout is asked for a colour image, is (299 R + 587 G + 114 B) / 1000
// rounded. Safe to call from any thread.
Result<QByteArray> encodePng(const QImage& image, const PngOptions& options = {});
Result<QByteArray> encodePng(const ImageRef& image, const PngOptions& options = {});

// The same file handed to `sink` as it is made (a chunk at a time, from the encoder's threads but
// never two at once), so that writing it can start before the last band is deflated.
Result<bool> encodePngTo(const ImageRef& image, const PngOptions& options, const ByteSink& sink);

} // namespace veltrane
