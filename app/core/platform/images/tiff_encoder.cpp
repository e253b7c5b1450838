#include "platform/images/tiff_encoder.h"

#include "platform/images/tiff_memory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace veltrane {

namespace {

// The file grows in memory; libtiff seeks back to write its directory offsets.
struct Memory {
    QByteArray bytes;
    toff_t pos = 0;
    QString error; // libtiff's first message
};

tmsize_t writeProc(thandle_t h, void* from, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    try {
        const toff_t end = m->pos + toff_t(n);
        if (end > toff_t(m->bytes.size()))
            m->bytes.resize(qsizetype(end));
        std::memcpy(m->bytes.data() + m->pos, from, size_t(n));
        m->pos = end;
        return n;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}

int keepError(TIFF*, void* data, const char*, const char* format, va_list args) {
    auto* m = static_cast<Memory*>(data);
    if (m->error.isEmpty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        m->error = QString::fromLocal8Bit(text);
    }
    return 1;
}
int ignore(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

bool writeFields(TIFF* tif, const MapSamples& s) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(s.width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(s.height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.channels)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                           s.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && s.hasAlpha())
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    return ok;
}

// Every row, in the file's sample size.
bool writeRows(TIFF* tif, const MapSamples& s) {
    const std::size_t count = std::size_t(s.width) * std::size_t(s.channels);
    std::vector<std::uint16_t> wide(count);
    std::vector<std::uint8_t> narrow(s.bits == 8 ? count : 0);
    for (int y = 0; y < s.height; ++y) {
        s.row(y, wide.data());
        void* row = wide.data();
        if (s.bits == 8) {
            for (std::size_t i = 0; i < count; ++i)
                narrow[i] = std::uint8_t(wide[i]);
            row = narrow.data();
        }
        if (TIFFWriteScanline(tif, row, uint32_t(y), 0) < 0)
            return false;
    }
    return true;
}

} // namespace

Result<QByteArray> encodeTiff(const MapSamples& s) {
    Memory memory;
    try {
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &memory);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore, nullptr);
        TIFF* tif = TIFFClientOpenExt("memory", "w", &memory, tiff_memory::read<Memory>, writeProc,
                                      tiff_memory::seek<Memory>, tiff_memory::close,
                                      tiff_memory::size<Memory>, mapProc, tiff_memory::unmap,
                                      options.get());
        if (!tif)
            return Error{memory.error.isEmpty() ? QStringLiteral("libtiff could not start a file")
                                                : memory.error};
        const bool ok = writeFields(tif, s) && writeRows(tif, s) && TIFFWriteDirectory(tif);
        TIFFClose(tif);
        if (!ok)
            return Error{memory.error.isEmpty() ? QStringLiteral("libtiff could not write the file")
                                                : memory.error};
        return std::move(memory.bytes);
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("out of memory")};
    }
}

} // namespace veltrane
