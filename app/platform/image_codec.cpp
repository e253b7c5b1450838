#include "platform/image_codec.h"

#include "platform/image_format_check.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <memory>

namespace veltrane {
namespace {

// Qt refuses to allocate decoded images beyond a process-wide limit (128 MB by default, counted
// at the decoded format's real depth). Interlaced PNG, GIF and BMP decode at full size before
// scaling, so the limit must admit the largest file we accept at 16 bits per channel; our own
// size checks, which give a clear reason, run first.
constexpr int kAllocationLimitMb = int(kMaxDecodePixels * 8 >> 20);

void raiseAllocationLimitOnce() {
    static const bool done = [] {
        if (QImageReader::allocationLimit() < kAllocationLimitMb)
            QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    (void)done;
}

int roundHalfAway(double v) {
    return int(std::round(v)); // std::round rounds halves away from zero
}

// QImageReader reports the size as stored and scales in stored orientation; the EXIF transform is
// applied afterwards. A quarter turn swaps the sides.
bool swapsSides(const QImageReader& reader) {
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

std::optional<QString> checkDimensions(QSize size) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() > kMaxDecodeSide || size.height() > kMaxDecodeSide)
        return QStringLiteral("the image is %1 × %2 pixels; sides longer than %3 pixels are not "
                              "supported")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxDecodeSide);
    if (pixels > kMaxDecodePixels)
        return QStringLiteral("the image is %1 × %2 pixels; at most %3 million pixels are "
                              "supported")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxDecodePixels / 1000000);
    return std::nullopt;
}

struct Reader {
    QBuffer buffer;
    QImageReader reader;

    Reader(const QByteArray& bytes, ImageFormat format) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(imageFormatReaderName(format));
        reader.setAutoTransform(true);
    }
};

QString readFailure(const QImageReader& reader, ImageFormat format) {
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("the %1 file uses a variant that cannot be read")
            .arg(imageFormatName(format));
    default:
        return QStringLiteral("the %1 file is damaged or incomplete").arg(imageFormatName(format));
    }
}

// Reads the first frame, at `uprightTarget` when it is valid.
Result<QImage> readFrame(Reader& r, ImageFormat format, QSize uprightTarget) {
    if (uprightTarget.isValid())
        r.reader.setScaledSize(swapsSides(r.reader) ? uprightTarget.transposed() : uprightTarget);
    QImage image = r.reader.read();
    if (image.isNull())
        return Error{readFailure(r.reader, format)};
    // Decoders honour the scaled size exactly; guard anyway so the cap always holds.
    if (uprightTarget.isValid() && image.size() != uprightTarget)
        image = image.scaled(uprightTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

Result<QImage> readFrame(const QByteArray& bytes, ImageFormat format, QSize uprightTarget) {
    Reader r(bytes, format);
    return readFrame(r, format, uprightTarget);
}

// Refusals that need no decoding: empty, unknown, structurally broken.
Result<ImageFormat> precheck(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Error{QStringLiteral("the file is empty")};
    const auto format = sniffImageFormat(bytes);
    if (!format)
        return Error{unknownFormatMessage(bytes)};
    if (auto problem = checkImageStructure(*format, bytes))
        return Error{*problem};
    return *format;
}

Result<ImageRef> finish(QImage image) {
    if (image.isNull())
        return Error{QStringLiteral("the image could not be converted")};
    return Image::create(std::move(image));
}

Result<ImageRef> decodeTwoPass(const QByteArray& bytes, ImageFormat format, int maxSide) {
    QSize upright;
    {
        auto full = readFrame(bytes, format, {});
        if (!full)
            return Error{full.error()};
        upright = full->size();
        if (auto problem = checkDimensions(upright))
            return Error{*problem};
        if (cappedSize(upright, maxSide) == upright)
            return finish(std::move(*full));
    } // the full-size pixels go before the second decode
    auto scaled = readFrame(bytes, format, cappedSize(upright, maxSide));
    if (!scaled)
        return Error{scaled.error()};
    return finish(std::move(*scaled));
}

} // namespace

QSize cappedSize(QSize size, int maxSide) {
    const int longer = qMax(size.width(), size.height());
    if (longer <= maxSide || maxSide <= 0)
        return size;
    const double factor = double(maxSide) / double(longer);
    return QSize(qMax(1, roundHalfAway(size.width() * factor)),
                 qMax(1, roundHalfAway(size.height() * factor)));
}

Result<ImageRef> decodeImage(const QByteArray& bytes, int maxSide) {
    raiseAllocationLimitOnce();
    auto format = precheck(bytes);
    if (!format)
        return Error{format.error()};

    Reader r(bytes, *format);
    const QSize stored = r.reader.size();
    if (!stored.isValid())
        return decodeTwoPass(bytes, *format, maxSide);
    if (auto problem = checkDimensions(stored))
        return Error{*problem};
    const QSize upright = swapsSides(r.reader) ? stored.transposed() : stored;
    const QSize target = cappedSize(upright, maxSide);
    auto image = readFrame(r, *format, target == upright ? QSize() : target);
    if (!image)
        return Error{image.error()};
    return finish(std::move(*image));
}

namespace codec_detail {
Result<ImageRef> decodeWithoutHeaderSize(const QByteArray& bytes, int maxSide) {
    raiseAllocationLimitOnce();
    auto format = precheck(bytes);
    if (!format)
        return Error{format.error()};
    return decodeTwoPass(bytes, *format, maxSide);
}
} // namespace codec_detail

} // namespace veltrane
