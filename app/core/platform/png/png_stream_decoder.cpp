#include "platform/png/png_stream_decoder.h"

#include "platform/images/box_average.h"
#include "platform/png/png_data_length.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <type_traits>
#include <vector>

namespace veltrane {
namespace {

// Chunks the decoder may keep in memory; matches the structure check's limit for ancillary data.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

// Everything the decode touches lives here, outside the frame that calls setjmp: a longjmp from
// libpng's error handler then skips no destructor and leaves no local in doubt.
struct Decode {
    const png_byte* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    QSize target;
    char error[160] = {};
    std::vector<png_byte> row;
    // The box's storage, here and not in run(): libpng's longjmp would skip its destructor.
    std::vector<int> boxColumns;
    std::vector<quint64> boxSums;
    QImage out;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Rows the decoder has produced; once all are in, what libpng still reads is the stream's
    // end, or a tail that it would inflate in full before the last row returns.
    int rowsLeft = -1; // unknown until the header is read
    size_t readAfterImage = 0;
    bool surplus = false;
};

void readBytes(png_structp png, png_bytep into, size_t length) {
    auto* d = static_cast<Decode*>(png_get_io_ptr(png));
    if (d->size - d->pos < length)
        png_error(png, "the PNG file is truncated");
    // The stream's end, its checksum and the chunks' own take a few bytes, read in pieces of at
    // most 8 KB; a long tail of compressed data is refused before much of it is inflated.
    if (d->rowsLeft == 0 && (d->readAfterImage += length) > size_t(kPngSurplusBytes)) {
        d->surplus = true;
        png_error(png, "compressed data goes on after the image");
    }
    std::memcpy(into, d->data + d->pos, length);
    d->pos += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decode*>(png_get_error_ptr(png));
    std::snprintf(d->error, sizeof d->error, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

// Called for each row once it is inflated and unfiltered, before libpng looks past the last one.
void countRow(png_structp png, png_row_infop, png_bytep) {
    --static_cast<Decode*>(png_get_io_ptr(png))->rowsLeft;
}

// Reads the rows into d->out; false after a libpng error (d->error says which).
bool run(Decode* d) {
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    png_structp png = d->png;
    png_infop info = d->info;
    png_set_read_fn(png, d, readBytes);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_benign_errors(png, 1);
    // Text and profiles do not change the samples; skipping them saves time and exposure.
    static const png_byte skipped[] = "iCCP\0tEXt\0zTXt\0iTXt\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 6);
    png_read_info(png, info);

    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int colourType = png_get_color_type(png, info);
    const bool deep = png_get_bit_depth(png, info) == 16;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "interlaced files are decoded at full size");
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY && !transparency;
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (!grey) {
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, deep ? 0xffff : 0xff, PNG_FILLER_AFTER);
    }
    if (deep)
        png_set_swap(png); // little-endian samples, as QImage keeps them on this machine
    d->rowsLeft = height;
    png_set_read_user_transform_fn(png, countRow);
    png_read_update_info(png, info);
    const int channels = grey ? 1 : 4;
    if (int(png_get_channels(png, info)) != channels)
        png_error(png, "unexpected channel layout");

    const QSize target = d->target.boundedTo(QSize(width, height));
    d->out = QImage(target, grey ? (deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                                 : (deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888));
    if (d->out.isNull())
        png_error(png, "not enough memory");
    if (target == QSize(width, height)) {
        // At full size every row goes straight into the image: no box to average, and a clear
        // pixel keeps its colour, as Qt's reader gives it.
        if (png_get_rowbytes(png, info) > size_t(d->out.bytesPerLine()))
            png_error(png, "unexpected row size");
        for (int y = 0; y < height; ++y)
            png_read_row(png, d->out.scanLine(y), nullptr);
        return true;
    }
    d->row.resize(png_get_rowbytes(png, info));
    BoxRow box(width, target.width(), channels, !grey, d->boxColumns, d->boxSums);
    int outY = 0;
    int nextBoundary = int(qint64(1) * height / target.height());
    for (int y = 0; y < height; ++y) {
        png_read_row(png, d->row.data(), nullptr);
        if (deep)
            box.add(reinterpret_cast<const quint16*>(d->row.data()));
        else
            box.add(d->row.data());
        if (y + 1 == nextBoundary) {
            if (deep)
                box.writeRow(reinterpret_cast<quint16*>(d->out.scanLine(outY)));
            else
                box.writeRow(d->out.scanLine(outY));
            ++outY;
            nextBoundary = int(qint64(outY + 1) * height / target.height());
        }
    }
    return true;
}

} // namespace

Result<QImage> decodePngScaled(const QByteArray& bytes, QSize target) {
    if (target.isEmpty())
        return Error{QStringLiteral("the target size is empty")};
    Decode d;
    d.data = reinterpret_cast<const png_byte*>(bytes.constData());
    d.size = size_t(bytes.size());
    d.target = target;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (!d.png)
        return Error{QStringLiteral("not enough memory")};
    d.info = png_create_info_struct(d.png);
    const bool ok = d.info && run(&d);
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    if (d.surplus)
        return Error{pngSurplusMessage()};
    if (!ok)
        return Error{QStringLiteral("the PNG file is damaged or incomplete (%1)")
                         .arg(QString::fromUtf8(d.error))};
    return std::move(d.out);
}

} // namespace veltrane
