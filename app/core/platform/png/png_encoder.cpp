#include "platform/png/png_encoder.h"

#include "platform/png/png_deflate.h"
#include "platform/png/png_filters.h"

#include <QThread>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <thread>
#include <variant>
#include <vector>

// How the encoder stays fast: the image is cut into bands of rows whose size does not depend on
// the thread count, so the file is the same whatever the machine. Each band is converted to the
// output layout and filtered (per row, the PNG filter with the smallest sum of absolute residuals),
// then deflated on its own as a raw deflate segment that ends on a byte boundary (Z_SYNC_FLUSH)
// and may refer back into the previous band (its last 32 KiB is the segment's dictionary). The
// segments join into one zlib stream, their Adler-32 sums combined, and each band's segment is
// written as one IDAT chunk as it stands. png_deflate.cpp chooses how each band is deflated.

namespace veltrane {
namespace {

constexpr std::size_t kBandBytes = 512 * 1024;
constexpr std::size_t kWindowBytes = 32 * 1024;

enum class Source { Rgba8, Grey8, Rgba16, Grey16 };

// The layouts the encoder reads as they are.
bool isDirect(QImage::Format f) {
    switch (f) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
    case QImage::Format_Grayscale16:
        return true;
    default:
        return false;
    }
}

// Brings any format to one of the four layouts the encoder reads.
Source normalise(QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
        return Source::Rgba8;
    case QImage::Format_Grayscale8:
        return Source::Grey8;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
        return Source::Rgba16;
    case QImage::Format_Grayscale16:
        return Source::Grey16;
    default:
        if (isDeepFormat(image.format())) {
            image.convertTo(QImage::Format_RGBA64);
            return Source::Rgba16;
        }
        image.convertTo(QImage::Format_RGBA8888);
        return Source::Rgba8;
    }
}

bool isGreySource(Source s) {
    return s == Source::Grey8 || s == Source::Grey16;
}
bool isDeepSource(Source s) {
    return s == Source::Rgba16 || s == Source::Grey16;
}
std::uint8_t colourTypeOf(PngColour c) {
    switch (c) {
    case PngColour::Rgba:
        return 6;
    case PngColour::Rgb:
        return 2;
    case PngColour::GreyAlpha:
        return 4;
    default:
        return 0;
    }
}

// Runs fn(0, state) … fn(count − 1, state) on up to `threads` threads, the caller being one of
// them, each thread with a State of its own that lives through all the items it takes.
template <typename State, typename Fn> void parallelFor(int count, int threads, const Fn& fn) {
    std::atomic<int> next{0};
    auto work = [&] {
        State state{};
        for (int i; (i = next.fetch_add(1)) < count;)
            fn(i, state);
    };
    std::vector<std::thread> pool;
    const int extra = std::min(threads, count) - 1;
    for (int t = 0; t < extra; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads still finish the job
        }
    }
    work();
    for (auto& t : pool)
        t.join();
}

// What a scan of the pixels found out; a flag stays true only while every pixel agrees.
struct Traits {
    bool opaque = true;
    bool grey = true;
    bool fits8 = true; // every 16-bit sample is v·257, so 8 bits keep it exactly
};

template <typename T, int Ch> Traits scanRows(const QImage& image, int y0, int y1) {
    constexpr std::uint32_t max = sizeof(T) == 1 ? 0xFF : 0xFFFF;
    Traits t;
    const int n = image.width() * Ch;
    for (int y = y0; y < y1; ++y) {
        const T* s = reinterpret_cast<const T*>(image.constScanLine(y));
        std::uint32_t alpha = 0, colour = 0, wide = 0;
        for (int i = 0; i < n; i += Ch) {
            if constexpr (Ch == 4) {
                alpha |= s[i + 3] ^ max;
                colour |= (s[i] ^ s[i + 1]) | (s[i] ^ s[i + 2]);
            }
            if constexpr (sizeof(T) == 2) {
                for (int c = 0; c < Ch; ++c)
                    wide |= (s[i + c] >> 8) ^ (s[i + c] & 0xFF);
            }
        }
        t.opaque = t.opaque && alpha == 0;
        t.grey = t.grey && colour == 0;
        t.fits8 = t.fits8 && wide == 0;
        if (!t.opaque && !t.grey && (sizeof(T) == 1 || !t.fits8))
            break;
    }
    return t;
}

Traits scan(const QImage& image, Source source, int threads) {
    const int h = image.height();
    const int rowsPerPart = std::max(1, int(kBandBytes / std::size_t(image.bytesPerLine())));
    const int parts = (h + rowsPerPart - 1) / rowsPerPart;
    std::vector<Traits> found(parts);
    parallelFor<std::monostate>(parts, threads, [&](int p, std::monostate&) {
        const int y0 = p * rowsPerPart, y1 = std::min(h, y0 + rowsPerPart);
        switch (source) {
        case Source::Rgba8:
            found[p] = scanRows<std::uint8_t, 4>(image, y0, y1);
            break;
        case Source::Grey8:
            found[p] = scanRows<std::uint8_t, 1>(image, y0, y1);
            break;
        case Source::Rgba16:
            found[p] = scanRows<std::uint16_t, 4>(image, y0, y1);
            break;
        case Source::Grey16:
            found[p] = scanRows<std::uint16_t, 1>(image, y0, y1);
            break;
        }
    });
    Traits all;
    for (const Traits& t : found) {
        all.opaque = all.opaque && t.opaque;
        all.grey = all.grey && t.grey;
        all.fits8 = all.fits8 && t.fits8;
    }
    return all;
}

// One source row into the file's sample layout (big-endian at 16 bits).
using RowFn = void (*)(const uchar* src, int width, std::uint8_t* dst);

// RGBA8 to RGB8, every 8-bit normal map's rows. Restrict pointers, not the generic loop's writes
// through a captured pointer, which the compiler must assume may change the source.
void dropAlpha(const uchar* __restrict src, int width, std::uint8_t* __restrict dst) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

template <typename T, int SrcCh, int OutCh, int OutDepth, bool Luma>
void convertRow(const uchar* src, int width, std::uint8_t* dst) {
    constexpr bool wideIn = sizeof(T) == 2;
    if constexpr (!wideIn && OutDepth == 8 && SrcCh == OutCh) {
        std::memcpy(dst, src, std::size_t(width) * OutCh);
    } else if constexpr (!wideIn && OutDepth == 8 && SrcCh == 4 && OutCh == 3) {
        dropAlpha(src, width, dst);
    } else {
        constexpr std::uint32_t srcMax = wideIn ? 0xFFFF : 0xFF;
        const T* s = reinterpret_cast<const T*>(src);
        auto put = [&dst](std::uint32_t v) {
            if constexpr (!wideIn && OutDepth == 16)
                v *= 257;
            else if constexpr (wideIn && OutDepth == 8)
                v = (v * 255 + 32767) / 65535;
            if constexpr (OutDepth == 8) {
                *dst++ = std::uint8_t(v);
            } else {
                *dst++ = std::uint8_t(v >> 8);
                *dst++ = std::uint8_t(v);
            }
        };
        for (int x = 0; x < width; ++x, s += SrcCh) {
            const std::uint32_t r = s[0];
            if constexpr (OutCh >= 3) {
                put(r);
                put(SrcCh == 4 ? s[1] : r);
                put(SrcCh == 4 ? s[2] : r);
            } else if constexpr (Luma) {
                put((299 * r + 587 * std::uint32_t(s[1]) + 114 * std::uint32_t(s[2]) + 500) / 1000);
            } else {
                put(r);
            }
            if constexpr (OutCh == 4 || OutCh == 2)
                put(SrcCh == 4 ? std::uint32_t(s[3]) : srcMax);
        }
    }
}

template <typename T, int SrcCh, int OutDepth, bool Luma> RowFn rowFnFor(int outCh) {
    switch (outCh) {
    case 4:
        return &convertRow<T, SrcCh, 4, OutDepth, false>;
    case 3:
        return &convertRow<T, SrcCh, 3, OutDepth, false>;
    case 2:
        return &convertRow<T, SrcCh, 2, OutDepth, Luma>;
    default:
        return &convertRow<T, SrcCh, 1, OutDepth, Luma>;
    }
}

template <typename T, int SrcCh> RowFn rowFnFor(int outCh, int depth, bool luma) {
    if constexpr (SrcCh == 1) {
        return depth == 8 ? rowFnFor<T, 1, 8, false>(outCh) : rowFnFor<T, 1, 16, false>(outCh);
    } else if (depth == 8) {
        return luma ? rowFnFor<T, 4, 8, true>(outCh) : rowFnFor<T, 4, 8, false>(outCh);
    } else {
        return luma ? rowFnFor<T, 4, 16, true>(outCh) : rowFnFor<T, 4, 16, false>(outCh);
    }
}

RowFn rowFnFor(Source source, int outCh, int depth, bool luma) {
    switch (source) {
    case Source::Rgba8:
        return rowFnFor<std::uint8_t, 4>(outCh, depth, luma);
    case Source::Grey8:
        return rowFnFor<std::uint8_t, 1>(outCh, depth, luma);
    case Source::Rgba16:
        return rowFnFor<std::uint16_t, 4>(outCh, depth, luma);
    default:
        return rowFnFor<std::uint16_t, 1>(outCh, depth, luma);
    }
}

struct Band {
    int firstRow = 0;
    int rows = 0;
    std::size_t length = 0; // bytes of its filtered rows
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 1;
    bool failed = false;
    QString error;
};

// Converts and filters rows [firstRow, firstRow + rows) into `out` (filter byte, then residuals,
// per row). A row's filtered bytes depend on it and the row above only.
void filterRows(const QImage& image, RowFn convert, std::size_t rowBytes, std::size_t bpp,
                int firstRow, int rows, std::uint8_t* out) {
    std::vector<std::uint8_t> up(rowBytes, 0), row(rowBytes), trial(rowBytes * 5);
    if (firstRow > 0)
        convert(image.constScanLine(firstRow - 1), image.width(), up.data());
    for (int y = firstRow; y < firstRow + rows; ++y) {
        convert(image.constScanLine(y), image.width(), row.data());
        png::filterBest(row.data(), up.data(), rowBytes, bpp, trial.data(), out);
        out += rowBytes + 1;
        std::swap(up, row);
    }
}

// Filters and deflates one band. Its segment may refer back into the previous band's last 32 KiB,
// so the rows holding those bytes are filtered again in front of the band's own: each thread
// then needs one band's worth of memory instead of the whole filtered image being kept.
// `filtered` is the thread's own buffer, kept from band to band: a fresh one for each band was
// fresh memory from the system each time, and its first touch cost more than the filtering.
void encodeBand(const QImage& image, RowFn convert, std::size_t rowBytes, std::size_t bpp,
                Band& band, bool last, int depth, std::vector<std::uint8_t>& filtered) {
    const std::size_t lineBytes = rowBytes + 1;
    const int windowRows = int((kWindowBytes + lineBytes - 1) / lineBytes);
    const int before = std::min(band.firstRow, windowRows);
    filtered.resize(std::size_t(before + band.rows) * lineBytes);
    filterRows(image, convert, rowBytes, bpp, band.firstRow - before, before + band.rows,
               filtered.data());
    const std::uint8_t* data = filtered.data() + std::size_t(before) * lineBytes;
    const std::size_t dictionaryLength = std::min(std::size_t(before) * lineBytes, kWindowBytes);
    const QString error = png::deflateBand(data, band.length, data - dictionaryLength,
                                           dictionaryLength, depth, last, band.deflated);
    if (!error.isEmpty()) {
        band.failed = true;
        band.error = error;
    }
    band.adler = libdeflate_adler32(1, data, band.length);
}

void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Hands each chunk to the sink whole: a write a chunk, not one per piece.
class ChunkWriter {
public:
    explicit ChunkWriter(const ByteSink& sink)
        : sink_(sink) {}
    struct Piece {
        const std::uint8_t* data;
        std::size_t length;
    };
    // One chunk whose data is the pieces one after the other; false when the sink refused it.
    bool chunk(const char type[4], std::initializer_list<Piece> pieces) {
        std::size_t length = 0;
        for (const Piece& p : pieces)
            length += p.length;
        buffer_.resize(length + 12);
        putBe32(buffer_.data(), std::uint32_t(length));
        std::memcpy(buffer_.data() + 4, type, 4);
        std::uint8_t* at = buffer_.data() + 8;
        for (const Piece& p : pieces) {
            if (p.length > 0) // memcpy from a null buffer is undefined even for no bytes
                std::memcpy(at, p.data, p.length);
            at += p.length;
        }
        putBe32(at, std::uint32_t(libdeflate_crc32(0, buffer_.data() + 4, length + 4)));
        return sink_(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    }

private:
    const ByteSink& sink_;
    std::vector<std::uint8_t> buffer_;
};

QString notFinished() {
    return QStringLiteral("The image was not finished");
}
QString outOfMemory() {
    return QStringLiteral("Out of memory while encoding PNG");
}
QString notWritten() {
    return QStringLiteral("The file could not be written");
}

// Checks the options and brings the pixels to one of the layouts the encoder reads. A conversion
// reads every row: an image still being drawn is waited for first.
Result<Source> readySource(QImage& image, const PngOptions& options,
                           const std::function<bool()>& everyRow) {
    if (image.isNull())
        return Error{QStringLiteral("The image is empty")};
    if (options.bitDepth != 0 && options.bitDepth != 8 && options.bitDepth != 16)
        return Error{QStringLiteral("Unsupported PNG bit depth: %1").arg(options.bitDepth)};
    if (!isDirect(image.format()) && !everyRow())
        return Error{notFinished()};
    const Source source = normalise(image);
    if (image.isNull())
        return Error{QStringLiteral("Out of memory while converting the image")};
    return source;
}

// What the file holds and how a source row becomes one of its rows.
struct Layout {
    PngColour colour = PngColour::Auto;
    int depth = 8;
    RowFn convert = nullptr;
    std::size_t bpp = 0;      // bytes a pixel
    std::size_t rowBytes = 0; // bytes a row, without its filter byte
};

// Resolves the layout; scans the pixels only for what the options leave open.
Result<Layout> chooseLayout(const QImage& image, Source source, const PngOptions& options,
                            int threads, const std::function<bool()>& everyRow) {
    const bool needColourScan = options.colour == PngColour::Auto && !isGreySource(source);
    const bool needDepthScan = options.bitDepth == 0 && isDeepSource(source);
    Traits traits;
    if (needColourScan || needDepthScan) {
        if (!everyRow())
            return Error{notFinished()};
        traits = scan(image, source, threads);
    }
    Layout layout;
    layout.colour = options.colour;
    if (layout.colour == PngColour::Auto) {
        if (isGreySource(source) || traits.grey)
            layout.colour = traits.opaque ? PngColour::Grey : PngColour::GreyAlpha;
        else
            layout.colour = traits.opaque ? PngColour::Rgb : PngColour::Rgba;
    }
    layout.depth = options.bitDepth;
    if (layout.depth == 0)
        layout.depth = isDeepSource(source) && !traits.fits8 ? 16 : 8;
    const int channels = pngChannels(layout.colour);
    // Known-grey colour pixels need no luminance sum: any one channel is the grey.
    const bool luma = channels <= 2 && !isGreySource(source) && !(needColourScan && traits.grey);
    layout.convert = rowFnFor(source, channels, layout.depth, luma);
    layout.bpp = std::size_t(channels) * std::size_t(layout.depth / 8);
    layout.rowBytes = std::size_t(image.width()) * layout.bpp;
    return layout;
}

// Cuts the rows into bands of about kBandBytes of filtered data each.
Result<std::vector<Band>> planBands(int height, std::size_t lineBytes) {
    std::vector<Band> bands;
    try {
        const int rowsPerBand = int(std::max<std::size_t>(1, kBandBytes / lineBytes));
        for (int y = 0; y < height; y += rowsPerBand) {
            Band band;
            band.firstRow = y;
            band.rows = std::min(rowsPerBand, height - y);
            band.length = std::size_t(band.rows) * lineBytes;
            bands.push_back(std::move(band));
        }
    } catch (const std::bad_alloc&) {
        return Error{outOfMemory()};
    }
    return bands;
}

// The signature and the IHDR chunk; false when the sink refused them.
bool writeHead(const ByteSink& sink, ChunkWriter& writer, QSize size, const Layout& layout) {
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    std::uint8_t header[13];
    putBe32(header, std::uint32_t(size.width()));
    putBe32(header + 4, std::uint32_t(size.height()));
    header[8] = std::uint8_t(layout.depth);
    header[9] = colourTypeOf(layout.colour);
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced
    return sink(signature, 8) && writer.chunk("IHDR", {{header, sizeof header}});
}

// The zlib stream: header (deflate, 32 KiB window, check bits), the segments, Adler-32; one IDAT
// chunk a band, the header in the first and the sum in the last. Bands are deflated on several
// threads and go to the writer in order as soon as they and those before them are done, each
// freed once written, so the file is on its way while the rest is still deflated.
struct BandStream {
    const QImage& image;
    const Layout& layout;
    const PngOptions& options;
    std::vector<Band>& bands;
    ChunkWriter& writer;

    // True when every band was written; otherwise error says what stopped it.
    bool run(int threads) {
        count = int(bands.size());
        done.assign(std::size_t(count), 0);
        parallelFor<std::vector<std::uint8_t>>(
            count, threads,
            [this](int i, std::vector<std::uint8_t>& filtered) { encodeOne(i, filtered); });
        return !stop;
    }

    // `filtered` is the thread's own buffer, kept from band to band.
    void encodeOne(int i, std::vector<std::uint8_t>& filtered) {
        if (stop)
            return;
        Band& band = bands[std::size_t(i)];
        try {
            if (options.waitForRows && !options.waitForRows(band.firstRow + band.rows)) {
                band.failed = true;
                band.error = notFinished();
            } else {
                encodeBand(image, layout.convert, layout.rowBytes, layout.bpp, band, i == count - 1,
                           layout.depth, filtered);
            }
        } catch (const std::bad_alloc&) {
            band.failed = true;
            band.error = outOfMemory();
        }
        std::lock_guard<std::mutex> lock(order);
        done[std::size_t(i)] = 1;
        try {
            writeReady();
        } catch (const std::bad_alloc&) {
            error = outOfMemory();
            stop = true;
        }
    }

    // Writes the finished bands that are next in line; called with `order` held.
    void writeReady() {
        static const std::uint8_t zlibHeader[2] = {0x78, 0x5E};
        for (; next < count && done[std::size_t(next)] && !stop; ++next) {
            Band& band = bands[std::size_t(next)];
            if (band.failed) {
                error = band.error;
                stop = true;
                break;
            }
            adler = std::uint32_t(adler32_combine(adler, band.adler, z_off_t(band.length)));
            std::uint8_t zlibTail[4];
            putBe32(zlibTail, adler);
            const bool first = next == 0, last = next + 1 == count;
            if (!writer.chunk("IDAT", {{zlibHeader, first ? sizeof zlibHeader : 0},
                                       {band.deflated.data(), band.deflated.size()},
                                       {zlibTail, last ? sizeof zlibTail : 0}})) {
                error = notWritten();
                stop = true;
                break;
            }
            band.deflated = {};
        }
    }

    int count = 0;
    std::mutex order{};
    int next = 0;
    std::vector<char> done{};
    std::uint32_t adler = 1;
    std::atomic<bool> stop{false};
    QString error{};
};

Result<bool> encode(QImage image, const PngOptions& options, const ByteSink& sink) {
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    const std::function<bool()> everyRow = [&] {
        return !options.waitForRows || options.waitForRows(image.height());
    };
    const Result<Source> source = readySource(image, options, everyRow);
    if (!source)
        return Error{source.error()};
    const Result<Layout> layout = chooseLayout(image, *source, options, threads, everyRow);
    if (!layout)
        return Error{layout.error()};
    Result<std::vector<Band>> bands = planBands(image.height(), layout->rowBytes + 1);
    if (!bands)
        return Error{bands.error()};
    ChunkWriter writer(sink);
    if (!writeHead(sink, writer, image.size(), *layout))
        return Error{notWritten()};
    BandStream stream{image, *layout, options, *bands, writer};
    if (!stream.run(threads))
        return Error{stream.error};
    if (!writer.chunk("IEND", {}))
        return Error{notWritten()};
    return true;
}

} // namespace

Result<QByteArray> encodePng(const QImage& image, const PngOptions& options) {
    QByteArray png;
    Result<bool> done = Error{QString()};
    try {
        done = encode(image, options, [&png](const char* data, std::size_t size) {
            png.append(data, qsizetype(size));
            return true;
        });
    } catch (const std::bad_alloc&) {
        return Error{outOfMemory()};
    }
    if (!done)
        return Error{done.error()};
    return png;
}

Result<QByteArray> encodePng(const ImageRef& image, const PngOptions& options) {
    if (!image)
        return Error{QStringLiteral("The image is empty")};
    return encodePng(image->pixels(), options);
}

Result<bool> encodePngTo(const ImageRef& image, const PngOptions& options, const ByteSink& sink) {
    if (!image)
        return Error{QStringLiteral("The image is empty")};
    try {
        return encode(image->pixels(), options, sink);
    } catch (const std::bad_alloc&) {
        return Error{outOfMemory()};
    }
}

int pngChannels(PngColour c) {
    switch (c) {
    case PngColour::Rgba:
        return 4;
    case PngColour::Rgb:
        return 3;
    case PngColour::GreyAlpha:
        return 2;
    default:
        return 1;
    }
}

} // namespace veltrane
