#include "platform/images/tiff_decoder.h"

#include "platform/images/image_codec.h"
#include "platform/images/tiff_memory.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

struct Memory {
    const QByteArray& bytes;
    toff_t pos = 0;
};

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<Memory*>(h);
    *base = const_cast<char*>(m->bytes.constData());
    *size = toff_t(m->bytes.size());
    return 1;
}

// libtiff's messages go nowhere: the codec gives its own reason, and the CLI's output stays clean.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct Shape {
    uint16_t bits = 8, samples = 1, photometric = 1;
    bool associatedAlpha = false;
    const uint16_t* map[3] = {};
    int outChannels() const { return photometric == 3 ? 3 : samples == 2 ? 4 : samples; }
};

QImage::Format outputFormat(const Shape& s) {
    if (s.photometric == 3)
        return QImage::Format_RGB888;
    if (s.samples == 1)
        return s.bits == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    if (s.samples == 3 && s.bits == 8)
        return QImage::Format_RGB888;
    return s.bits == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
}

// One run of `count` pixels from the file's packed samples into the image's layout.
template <typename T> void convertRun(const T* in, T* out, int count, const Shape& s) {
    const T top = T(~T(0));
    for (int i = 0; i < count; ++i, in += s.samples) {
        if (s.photometric == 3) {
            for (int c = 0; c < 3; ++c)
                *out++ = T(s.map[c][in[0]] >> 8);
            continue;
        }
        const T grey = s.photometric == 0 ? T(top - in[0]) : in[0];
        if (s.samples == 1) {
            *out++ = grey;
        } else if (s.samples == 2) {
            *out++ = grey, *out++ = grey, *out++ = grey, *out++ = in[1];
        } else {
            for (int c = 0; c < s.samples; ++c)
                *out++ = in[c];
            if (s.samples == 3 && s.bits == 16)
                *out++ = top; // RGBA64 has room for an opaque alpha
        }
    }
}

template <typename T> void unpremultiply(QImage& image) {
    const double top = double(T(~T(0)));
    for (int y = 0; y < image.height(); ++y) {
        T* p = reinterpret_cast<T*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += 4)
            if (p[3] != 0 && p[3] != T(~T(0)))
                for (int c = 0; c < 3; ++c)
                    p[c] = T(qMin(top, std::round(p[c] * top / p[3])));
    }
}

bool readShape(TIFF* tiff, Shape& s) {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &s.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &s.samples);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &s.photometric))
        return false;
    uint16_t extras = 0;
    const uint16_t* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0 && kinds)
        s.associatedAlpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    if (s.photometric == 3 &&
        !TIFFGetField(tiff, TIFFTAG_COLORMAP, &s.map[0], &s.map[1], &s.map[2]))
        return false;
    return (s.bits == 8 || s.bits == 16) && s.samples >= 1 && s.samples <= 4;
}

// Every strip or tile, decoded into a block buffer and copied into its place in `image`.
bool readBlocks(TIFF* tiff, const Shape& s, QImage& image) {
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t blockW = uint32_t(image.width()), blockH = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockW);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockH);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockH);
        blockH = qMin<uint32_t>(blockH, uint32_t(image.height()));
    }
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const qint64 pixelBytes = qint64(s.samples) * s.bits / 8;
    if (blockW == 0 || blockH == 0 || blockBytes < qint64(blockW) * blockH * pixelBytes)
        return false;
    std::vector<unsigned char> block(static_cast<size_t>(blockBytes));
    const int outPixel = s.outChannels() * s.bits / 8 + (s.samples == 3 && s.bits == 16 ? 2 : 0);
    const uint32_t blocks = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const uint32_t across = tiled ? (uint32_t(image.width()) + blockW - 1) / blockW : 1;
    for (uint32_t b = 0; b < blocks; ++b) {
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, b, block.data(), blockBytes)
                                   : TIFFReadEncodedStrip(tiff, b, block.data(), blockBytes);
        if (got < 0)
            return false;
        const int x0 = int((b % across) * blockW), y0 = int((b / across) * blockH);
        const int w = qMin(int(blockW), image.width() - x0);
        for (int row = 0; row < int(blockH) && y0 + row < image.height(); ++row) {
            const unsigned char* in = block.data() + qint64(row) * blockW * pixelBytes;
            uchar* out = image.scanLine(y0 + row) + qint64(x0) * outPixel;
            if (s.bits == 16)
                convertRun(reinterpret_cast<const quint16*>(in), reinterpret_cast<quint16*>(out), w,
                           s);
            else
                convertRun(in, out, w, s);
        }
    }
    return true;
}

// The picture upright, as its Orientation field says the rows and columns were stored.
QImage upright(QImage image, uint16_t orientation) {
    const bool mirrorX =
        orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool mirrorY =
        orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    if (orientation >= 5 && orientation <= 8) { // stored column by column: transposed
        QImage turned(image.height(), image.width(), image.format());
        const int bytes = image.depth() / 8;
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x)
                std::memcpy(turned.scanLine(y) + qsizetype(x) * bytes,
                            image.constScanLine(x) + qsizetype(y) * bytes, size_t(bytes));
        image = std::move(turned);
    }
    if (orientation == 6 || orientation == 8) // a quarter turn is a transpose and one mirror
        return image.mirrored(orientation == 6, orientation == 8);
    return image.mirrored(mirrorX, mirrorY);
}

} // namespace

Result<QImage> decodeTiff(const QByteArray& bytes) {
    const QString damaged = QStringLiteral("the TIFF file is damaged or incomplete");
    Memory memory{bytes};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
    // No one allocation of libtiff's beyond what the codec may hold for a whole image.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kDecodeWorkBytes));
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpenExt("memory", "rm", &memory, tiff_memory::read<Memory>, writeProc,
                          tiff_memory::seek<Memory>, tiff_memory::close, tiff_memory::size<Memory>,
                          mapProc, tiff_memory::unmap, options.get()),
        TIFFClose);
    if (!tiff)
        return Error{damaged};
    Shape s;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (!readShape(tiff.get(), s) || width == 0 || height == 0 || width > 0x7fffffff ||
        height > 0x7fffffff)
        return Error{damaged};
    QImage image(int(width), int(height), outputFormat(s));
    if (image.isNull())
        return Error{QStringLiteral("the TIFF image could not be held in memory")};
    if (!readBlocks(tiff.get(), s, image))
        return Error{damaged};
    if (s.associatedAlpha && image.format() == QImage::Format_RGBA8888)
        unpremultiply<quint8>(image);
    else if (s.associatedAlpha && image.format() == QImage::Format_RGBA64)
        unpremultiply<quint16>(image);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    return orientation > 1 && orientation <= 8 ? upright(std::move(image), orientation) : image;
}

} // namespace veltrane
