#pragma once
// A GPU stand-in: programs with the real slot counts, renders that return a flat image of the
// requested size (or fail, or come back empty, on demand), and a record of every render's floats
// and samplers.
#include "platform/gl/render_service.h"
#include "programs/program_layouts.h"

#include <QImage>
#include <functional>
#include <vector>

namespace veltrane::test {

class FakeProgram final : public FragmentProgram {
public:
    FakeProgram(QString key, ProgramLayout layout)
        : key_(std::move(key))
        , layout_(std::move(layout)) {}
    QString key() const override { return key_; }
    const ProgramLayout& layout() const override { return layout_; }

private:
    QString key_;
    ProgramLayout layout_;
};

// A stand-in of the shipped program of the key, with the slots and samplers it declares (a key
// that declares nothing throws).
inline ProgramRef declaredProgram(const QString& key) {
    return std::make_shared<FakeProgram>(key, programLayout(key).value());
}

class FakeGpu final : public RenderService {
public:
    struct Call {
        QString key;
        QSize pixels;
        std::vector<float> floats;
        std::vector<ImageRef> samplers;
        RenderFormat format;
        QRectF view;
    };

    Result<ProgramRef> loadProgram(const QString& key, const QByteArray& source,
                                   std::optional<ProgramLayout> given) override {
        if (failLoadOf == key)
            return Error{QStringLiteral("0:12(3): error: syntax error")};
        ++loads;
        // The layout the caller hands in (the shipped one), so a new slot reaches the fake by
        // itself.
        return ProgramRef(std::make_shared<FakeProgram>(key, given.value_or(ProgramLayout{})));
    }

    Result<ImageRef> render(const ShaderInstance& shader, QSize pixels,
                            RenderFormat format) override {
        calls.push_back({shader.program()->key(), pixels, shader.floats(), shader.samplers(),
                         format, shader.view()});
        if (failRenders)
            return Error{QStringLiteral("GL_OUT_OF_MEMORY")};
        if (emptyRenders)
            return Image::create(QImage());
        QImage img(pixels, format == RenderFormat::Rgba16 ? QImage::Format_RGBA64
                                                          : QImage::Format_RGBA8888);
        img.fill(fill);
        return Image::create(img);
    }

    // With stripRowsAt set, renders go in strips of that many rows; each strip is filled with
    // stripFill(index) and recorded, and onStrip runs first.
    int stripRows(QSize pixels) const override {
        return stripRowsAt > 0 ? stripRowsAt : pixels.height();
    }
    Result<bool> renderStrip(const ShaderInstance& shader, QSize pixels, RenderFormat format,
                             int top, int rows, QImage& into) override {
        if (onStrip)
            onStrip(int(strips.size()));
        strips.push_back({shader.program()->key(), pixels, shader.floats(), top, rows});
        if (failRenders)
            return Error{QStringLiteral("GL_OUT_OF_MEMORY")};
        const QColor colour = stripFill(int(strips.size()) - 1);
        for (int y = top; y < top + rows; ++y)
            for (int x = 0; x < into.width(); ++x)
                into.setPixelColor(x, y, colour);
        (void)format;
        return true;
    }
    struct Strip {
        QString key;
        QSize pixels;
        std::vector<float> floats;
        int top, rows;
    };
    int stripRowsAt = 0;
    std::vector<Strip> strips;
    std::function<void(int)> onStrip;
    std::function<QColor(int)> stripFill = [](int i) { return QColor(20 * i, 128, 255); };

    std::vector<Call> calls;
    QString failLoadOf;
    bool failRenders = false;
    bool emptyRenders = false; // a render that yields an image without pixels
    QColor fill{128, 128, 255};
    int loads = 0;
};

} // namespace veltrane::test
