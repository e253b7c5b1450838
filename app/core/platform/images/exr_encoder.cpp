#include "platform/images/exr_encoder.h"

#include <IexBaseExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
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

// One plane a channel, 0..1; grey and alpha spreads its grey over R, G and B. Colour is stored
// premultiplied by alpha, as the format has it (readers divide it out again).
template <typename T> std::vector<std::vector<T>> planesOf(const MapSamples& s, int count) {
    const std::size_t pixels = std::size_t(s.width) * std::size_t(s.height);
    std::vector<std::vector<T>> planes(count, std::vector<T>(pixels));
    const float scale = float(1.0 / s.top());
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t* p = s.values.data() + i * s.channels;
        const float alpha = s.hasAlpha() ? float(p[s.channels - 1]) * scale : 1.0f;
        for (int c = 0; c < count; ++c) {
            const int from = s.channels == 2 ? (c == 3 ? 1 : 0) : c;
            const float v = float(p[from]) * scale;
            planes[c][i] = T(c == 3 ? v : v * alpha);
        }
    }
    return planes;
}

template <typename T>
QByteArray written(const MapSamples& s, const QList<const char*>& names, Imf::PixelType type) {
    std::vector<std::vector<T>> planes = planesOf<T>(s, int(names.size()));
    Imf::Header header(s.width, s.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::FrameBuffer frame;
    for (qsizetype c = 0; c < names.size(); ++c) {
        header.channels().insert(names[c], Imf::Channel(type));
        frame.insert(names[c], Imf::Slice(type, reinterpret_cast<char*>(planes[c].data()),
                                          sizeof(T), sizeof(T) * size_t(s.width)));
    }
    MemoryOut out;
    {
        Imf::OutputFile file(out, header, 1);
        file.setFrameBuffer(frame);
        file.writePixels(s.height);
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
