// Any bytes through the image decoder, and every image it accepts through the PNG encoder and back:
// no crash, no sanitizer report, no hang, memory within libFuzzer's limit, and a round trip that
// gives back the very pixels.
#include "platform/images/image_codec.h"
#include "platform/png/png_encoder.h"

#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Small caps, so each run is quick and most inputs take the scaling paths (row-by-row PNG, the
// JPEG decoder's own scaling, full decodes scaled afterwards); picked by the input's length so a
// mutation that changes the length tries another. The memory rules do not depend on the cap.
int maxSideFor(std::size_t size) {
    static constexpr int kCaps[] = {256, 1, 2, 3, 8, 17, 64};
    return kCaps[size % (sizeof kCaps / sizeof kCaps[0])];
}

QImage comparable(const veltrane::ImageRef& image) {
    return image->pixels().convertToFormat(QImage::Format_RGBA64);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's JPEG and GIF readers are plugins, found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const int maxSide = maxSideFor(size);
    const auto image = veltrane::decodeImage(bytes, maxSide);
    if (!image)
        return 0;
    veltrane::PngOptions options;
    options.threads = 1;
    const auto png = veltrane::encodePng(*image, options);
    if (!png) {
        std::fprintf(stderr, "encoding a decoded image failed: %s\n", qPrintable(png.error()));
        std::abort();
    }
    const auto back = veltrane::decodeImage(*png, maxSide);
    if (!back || comparable(*back) != comparable(*image)) {
        std::fprintf(stderr, "the PNG round trip changed the image\n");
        std::abort();
    }
    return 0;
}
