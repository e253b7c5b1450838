#include "platform/images/webp_check.h"

#include "platform/images/image_format_check.h"

namespace veltrane {
namespace {

quint32 le24(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
}

quint32 le32(const unsigned char* p) {
    return le24(p) | quint32(p[3]) << 24;
}

const QString kTruncated = QStringLiteral("the WebP file is truncated");

// The size a VP8 (lossy) or VP8L (lossless) bitstream's own header gives.
std::optional<QSize> bitstreamSize(QByteArrayView fourcc, const unsigned char* d, quint32 length) {
    if (fourcc == "VP8 " && length >= 10 && d[3] == 0x9d && d[4] == 0x01 && d[5] == 0x2a)
        return QSize(int((d[6] | d[7] << 8) & 0x3fff), int((d[8] | d[9] << 8) & 0x3fff));
    if (fourcc == "VP8L" && length >= 5 && d[0] == 0x2f) {
        const quint32 bits = le32(d + 1);
        return QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
    }
    return std::nullopt;
}

struct Walk {
    std::optional<QString> problem;
    WebPLayout layout;
};

Walk walkWebP(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    Walk walk;
    const auto fail = [&](QString why) {
        walk.problem = std::move(why);
        return walk;
    };
    if (size < 20)
        return fail(kTruncated);
    const qint64 end = qint64(le32(data + 4)) + 8;
    if (end > size)
        return fail(QStringLiteral("the WebP file is truncated: it claims %1 bytes but has %2")
                        .arg(end)
                        .arg(size));
    bool image = false, extended = false;
    qint64 metadata = 0;
    for (qint64 pos = 12; pos < end;) {
        if (end - pos < 8)
            return fail(kTruncated);
        const QByteArrayView fourcc(bytes.constData() + pos, 4);
        const quint32 length = le32(data + pos + 4);
        if (qint64(length) > end - pos - 8)
            return fail(QStringLiteral("the WebP file is truncated: its '%1' chunk claims %2 "
                                       "bytes but only %3 follow")
                            .arg(QString::fromLatin1(fourcc.toByteArray()))
                            .arg(length)
                            .arg(end - pos - 8));
        const unsigned char* d = data + pos + 8;
        if (pos == 12 && fourcc == "VP8X" && length >= 10) {
            extended = true;
            walk.layout.size = QSize(int(le24(d + 4)) + 1, int(le24(d + 7)) + 1);
        } else if (const auto own = bitstreamSize(fourcc, d, length); own && !image) {
            image = true;
            walk.layout.lossless = fourcc == "VP8L";
            if (!extended)
                walk.layout.size = *own;
        } else if (fourcc == "ANMF") {
            image = true;
        } else if (fourcc == "ICCP" || fourcc == "EXIF" || fourcc == "XMP ") {
            if ((metadata += length) > kMaxMetadataBytes)
                return fail(QStringLiteral("the WebP file carries more than %1 MB of profiles and "
                                           "other metadata")
                                .arg(kMaxMetadataBytes >> 20));
        } else if (pos == 12 && fourcc != "VP8X") {
            return fail(QStringLiteral("the WebP file is damaged (it does not start with an "
                                       "image chunk)"));
        }
        pos += 8 + qint64(length) + (length & 1);
    }
    if (!image)
        return fail(QStringLiteral("the WebP file holds no image data"));
    if (walk.layout.size.isEmpty())
        return fail(QStringLiteral("the WebP file gives an impossible size"));
    return walk;
}

} // namespace

std::optional<QString> checkWebP(const QByteArray& bytes) {
    return walkWebP(bytes).problem;
}

std::optional<WebPLayout> webpLayout(const QByteArray& bytes) {
    Walk walk = walkWebP(bytes);
    if (walk.problem)
        return std::nullopt;
    return walk.layout;
}

} // namespace veltrane
