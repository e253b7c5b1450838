#include "platform/png/png_data_length.h"

#include <QtEndian>
#include <cstring>
#include <vector>
#include <zlib.h>

#ifdef VELTRANE_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace veltrane {
namespace {

quint32 be32(const uchar* p) {
    return qFromBigEndian<quint32>(p);
}

qint64 rowBytes(qint64 width, int bitsPerPixel) {
    return 1 + (width * bitsPerPixel + 7) / 8;
}

int channelsOf(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1; // grey, palette
    }
}

} // namespace

qint64 pngRawBytes(const QByteArray& bytes) {
    if (bytes.size() < 8 + 25)
        return 0;
    const auto* header = reinterpret_cast<const uchar*>(bytes.constData()) + 16;
    const qint64 width = be32(header), height = be32(header + 4);
    const int bitsPerPixel = header[8] * channelsOf(header[9]);
    if (header[12] == 0)
        return height * rowBytes(width, bitsPerPixel);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& p : kPasses) {
        const qint64 w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const qint64 h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
        if (w > 0 && h > 0)
            total += h * rowBytes(w, bitsPerPixel);
    }
    return total;
}

namespace {

// A streaming inflater that counts what it reads and makes, no more. ISA-L's, where the build has
// it, inflates a 2048² colour PNG's data in about a third of zlib's time, and this check runs
// before every decode through Qt's reader.
class CountingInflater {
public:
    CountingInflater() {
#ifdef VELTRANE_HAVE_ISAL
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_ZLIB;
#else
        ok_ = inflateInit(&z_) == Z_OK;
#endif
    }
    ~CountingInflater() {
#ifndef VELTRANE_HAVE_ISAL
        if (ok_)
            inflateEnd(&z_);
#endif
    }
    CountingInflater(const CountingInflater&) = delete;
    CountingInflater& operator=(const CountingInflater&) = delete;

    bool ok() const {
        return ok_;
    }
    qint64 totalIn() const {
        return totalIn_;
    }
    qint64 totalOut() const {
        return totalOut_;
    }

    // Inflates from `in` (advancing it) into at most `room` bytes of scratch; false once the
    // stream has ended or is damaged.
    bool step(const uchar*& in, size_t& available, Bytef* scratch, size_t room) {
#ifdef VELTRANE_HAVE_ISAL
        state_.next_in = const_cast<uint8_t*>(in);
        state_.avail_in = uint32_t(available);
        state_.next_out = scratch;
        state_.avail_out = uint32_t(room);
        const int status = isal_inflate(&state_);
        const size_t read = available - state_.avail_in;
        const size_t made = room - state_.avail_out;
        const bool goesOn = status == ISAL_DECOMP_OK && state_.block_state != ISAL_BLOCK_FINISH;
#else
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = uInt(available);
        z_.next_out = scratch;
        z_.avail_out = uInt(room);
        const int status = inflate(&z_, Z_NO_FLUSH);
        const size_t read = available - z_.avail_in;
        const size_t made = room - z_.avail_out;
        const bool goesOn = status == Z_OK;
#endif
        in += read;
        available -= read;
        totalIn_ += qint64(read);
        totalOut_ += qint64(made);
        // No progress with room on both sides is a stream that cannot go on.
        return goesOn && (read > 0 || made > 0);
    }

private:
#ifdef VELTRANE_HAVE_ISAL
    inflate_state state_{};
    bool ok_ = true;
#else
    z_stream z_{};
    bool ok_ = false;
#endif
    qint64 totalIn_ = 0;
    qint64 totalOut_ = 0;
};

} // namespace

std::optional<QString> checkPngDataLength(const QByteArray& bytes) {
    const qint64 raw = pngRawBytes(bytes);
    CountingInflater inflater;
    if (!inflater.ok())
        return std::nullopt;
    std::vector<Bytef> scratch(64 << 10); // the samples are not needed, only their count
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    qint64 imageEnd = -1; // compressed bytes read when the image was complete
    bool surplus = false, ended = false;
    for (qsizetype pos = 8; !surplus && !ended && size - pos >= 12;) {
        const quint32 length = be32(data + pos);
        if (qsizetype(length) > size - pos - 12)
            break;
        const uchar* type = data + pos + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            const uchar* in = type + 4;
            size_t available = length;
            while (available > 0) {
                // Past the image, small steps: the count of what follows it stays close.
                const bool goesOn = inflater.step(in, available, scratch.data(),
                                                  imageEnd < 0 ? scratch.size() : 4096);
                if (imageEnd < 0 && inflater.totalOut() >= raw)
                    imageEnd = inflater.totalIn();
                if (imageEnd >= 0 && inflater.totalIn() - imageEnd > kPngSurplusBytes) {
                    surplus = true;
                    break;
                }
                if (!goesOn) {
                    ended = true; // the end, or damage: either way the decoder says what it is
                    break;
                }
            }
        }
        pos += 12 + qsizetype(length);
    }
    if (surplus)
        return pngSurplusMessage();
    return std::nullopt;
}

qint64 inflatedLength(const uchar* data, size_t size, qint64 limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    Bytef scratch[16 << 10];
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(qMin<size_t>(size, 0xffffffffu));
    while (qint64(z.total_out) <= limit) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        if (inflate(&z, Z_NO_FLUSH) != Z_OK)
            break;
    }
    const qint64 total = qint64(z.total_out);
    inflateEnd(&z);
    return total;
}

QString pngSurplusMessage() {
    return QStringLiteral("the PNG file is damaged: compressed data goes on after its image");
}

} // namespace veltrane
