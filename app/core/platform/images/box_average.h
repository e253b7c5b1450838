#pragma once
// Scaling an image down by averaging boxes of source pixels: the row decoder of large PNGs and
// the studio's view copies go by the same boxes and the same rounding, so a view copy of a
// full-size image is the image a capped decode would have given.
#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <cstring>
#include <type_traits>
#include <vector>

namespace veltrane {

// Sums of source samples for one output row; an output pixel's box is the source columns
// [x0[i], x0[i + 1]) of the rows [row0, row1). Its storage belongs to the caller: the box itself
// has nothing to destroy, so it may live in the frame that libpng's errors jump out of. (Kept in
// the decode's shared state instead, it made a 4096² colour decode 15 % slower.)
class BoxRow {
public:
    BoxRow(int srcWidth, int dstWidth, int channels, bool alpha, std::vector<int>& x0,
           std::vector<quint64>& sums)
        : channels_(channels)
        , alpha_(alpha)
        , outputs_(size_t(dstWidth)) {
        x0.assign(size_t(dstWidth) + 1, 0);
        sums.assign(size_t(dstWidth) * size_t(channels), 0);
        for (int i = 0; i <= dstWidth; ++i)
            x0[size_t(i)] = int(qint64(i) * srcWidth / dstWidth);
        x0_ = x0.data();
        sums_ = sums.data();
    }

    template <typename Sample> void add(const Sample* row) {
        const int c = channels_;
        for (size_t i = 0; i < outputs_; ++i) {
            quint64* sum = &sums_[i * size_t(c)];
            for (int x = x0_[i]; x < x0_[i + 1]; ++x) {
                const Sample* px = row + size_t(x) * size_t(c);
                if (alpha_) {
                    const quint64 a = px[c - 1];
                    for (int k = 0; k < c - 1; ++k)
                        sum[k] += quint64(px[k]) * a;
                    sum[c - 1] += a;
                } else {
                    for (int k = 0; k < c; ++k)
                        sum[k] += px[k];
                }
            }
        }
        ++rows_;
    }

    template <typename Sample> void writeRow(Sample* out) {
        const int c = channels_;
        for (size_t i = 0; i < outputs_; ++i) {
            quint64* sum = &sums_[i * size_t(c)];
            const quint64 n = quint64(x0_[i + 1] - x0_[i]) * quint64(rows_);
            if (alpha_) {
                const quint64 a = sum[c - 1];
                for (int k = 0; k < c - 1; ++k)
                    out[i * size_t(c) + size_t(k)] = a ? Sample((sum[k] + a / 2) / a) : Sample(0);
                out[i * size_t(c) + size_t(c - 1)] = Sample((a + n / 2) / n);
            } else {
                for (int k = 0; k < c; ++k)
                    out[i * size_t(c) + size_t(k)] = Sample((sum[k] + n / 2) / n);
            }
            std::memset(sum, 0, sizeof(quint64) * size_t(c));
        }
        rows_ = 0;
    }

private:
    int channels_;
    bool alpha_;
    size_t outputs_;
    const int* x0_ = nullptr;
    quint64* sums_ = nullptr;
    int rows_ = 0;
};
static_assert(std::is_trivially_destructible_v<BoxRow>);

// `image` (Grayscale16, Grayscale8, RGBA8888 or RGBA64) averaged down to `target`, at most its
// own size on each side; colour weighted by alpha as the row decoder weighs it. A null image for
// another layout or when memory runs out.
QImage boxAveraged(const QImage& image, QSize target);

} // namespace veltrane
