#include "platform/images/exr_encoder.h"

#include <IexBaseExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <algorithm>
#include <cstring>
#include <half.h>
#include <new>

namespace veltrane {

namespace {

class MemoryOut final : public Imf::OStream {
public:
    MemoryOut()
        : Imf::OStream("memory") {}
    void write(const char c[], int n) override {
        const qint64 end = pos_ + n;
        if (end > bytes.size())
            bytes.resize(qsizetype(end));
        std::memcpy(bytes.data() + pos_, c, size_t(n));
        pos_ = end;
    }
    uint64_t tellp() override { return uint64_t(pos_); }
    void seekp(uint64_t pos) override { pos_ = qint64(pos); }

    QByteArray bytes;

private:
    qint64 pos_ = 0;
};

// The file's channels in the order of the planes below.
QList<const char*> channelNames(const MapSamples& s) {
    if (s.channels == 1)
        return {"Y"};
    if (s.hasAlpha())
        return {"R", "G", "B", "A"};
    return {"R", "G", "B"};
}

// Rows written a block at a time, so a large map is never held twice.
constexpr int kBlockRows = 64;

// Rows [y0, y0 + rows) into one plane a channel, 0..1; grey and alpha spreads its grey over R, G
// and B. Colour is stored premultiplied by alpha, as the format has it (readers divide it out).
template <typename T>
void fillPlanes(const MapSamples& s, int y0, int rows, std::vector<std::vector<T>>& planes) {
    std::vector<std::uint16_t> samples(std::size_t(s.width) * s.channels);
    const float scale = float(1.0 / s.top());
    const int count = int(planes.size());
    for (int r = 0; r < rows; ++r) {
        s.row(y0 + r, samples.data());
        for (int x = 0; x < s.width; ++x) {
            const std::uint16_t* p = samples.data() + std::size_t(x) * s.channels;
            const float alpha = s.hasAlpha() ? float(p[s.channels - 1]) * scale : 1.0f;
            const std::size_t at = std::size_t(r) * s.width + x;
            for (int c = 0; c < count; ++c) {
                const int from = s.channels == 2 ? (c == 3 ? 1 : 0) : c;
                const float v = float(p[from]) * scale;
                planes[c][at] = T(c == 3 ? v : v * alpha);
            }
        }
    }
}

template <typename T>
QByteArray written(const MapSamples& s, const QList<const char*>& names, Imf::PixelType type) {
    const int block = std::min(kBlockRows, s.height);
    std::vector<std::vector<T>> planes(names.size(), std::vector<T>(std::size_t(s.width) * block));
    Imf::Header header(s.width, s.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : names)
        header.channels().insert(name, Imf::Channel(type));
    MemoryOut out;
    {
        Imf::OutputFile file(out, header, 1);
        const std::size_t xStride = sizeof(T), yStride = sizeof(T) * std::size_t(s.width);
        for (int y0 = 0; y0 < s.height; y0 += block) {
            const int rows = std::min(block, s.height - y0);
            fillPlanes(s, y0, rows, planes);
            // The library finds row y at base + y · yStride: the base is set back by y0 rows.
            Imf::FrameBuffer frame;
            for (qsizetype c = 0; c < names.size(); ++c)
                frame.insert(names[c], Imf::Slice(type,
                                                  reinterpret_cast<char*>(planes[c].data()) -
                                                      std::ptrdiff_t(y0) * std::ptrdiff_t(yStride),
                                                  xStride, yStride));
            file.setFrameBuffer(frame);
            file.writePixels(rows);
        }
    }
    return std::move(out.bytes);
}

} // namespace

Result<QByteArray> encodeExr(const MapSamples& s, ExrSample type) {
    try {
        const QList<const char*> names = channelNames(s);
        return type == ExrSample::Half ? written<half>(s, names, Imf::HALF)
                                       : written<float>(s, names, Imf::FLOAT);
    } catch (const std::bad_alloc&) {
        return Error{QStringLiteral("out of memory")};
    } catch (const std::exception& e) {
        return Error{QString::fromLocal8Bit(e.what())};
    }
}

} // namespace veltrane
