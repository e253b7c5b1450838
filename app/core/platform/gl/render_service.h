#pragma once
// What the studio and the command line ask of a renderer: load a program, draw an instance of it
// over a target of a given pixel size, in strips where that is felt. GpuRenderer is the real one;
// tests hand in a stand-in. Kept apart from the GL so that its users need not see it.
#include "platform/gl/program_layout.h"
#include "platform/gl/shader_instance.h"
#include "platform/result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace veltrane {

enum class RenderFormat {
    Rgba8,   // RGBA8888 image: views, previews, 8-bit exports
    Rgba16,  // RGBA64 image: 16-bit exports
    Float32, // RGBA32FPx4 image: intermediate results drawn again later (a view's gradients)
    // ARGB32_Premultiplied image: a view's picture, in the layout the raster paint engine draws
    // without a conversion on every paint. The same bytes as Rgba8 after Qt's own
    // premultiplication, which is what painting an Rgba8 image did.
    Screen,
};
// The QImage layout of a render in the format.
QImage::Format imageFormatOf(RenderFormat format);

// The texture layouts the renderer uploads: one per layout an Image can have.
enum class TextureFormat {
    Rgba8,   // RGBA8888
    Grey16,  // Grayscale16, one 16-bit channel read as (g, g, g, 1)
    Rgba16,  // RGBA64
    Float32, // RGBA32FPx4
};
TextureFormat textureFormatOf(QImage::Format pixels);

// Largest side of an offscreen target unless the owner raises it: a full-size map of the largest
// image the studio decodes. What a given GPU takes may be less (GpuRenderer::deviceMaxSide).
inline constexpr int kRasterSizeLimit = 8192;

// The most pixels render() draws at once; larger renders go in strips of rows this big.
inline constexpr qint64 kRenderStripPixels = 1024 * 1024;

// What the studio needs of a renderer; tests hand in a stand-in.
class RenderService {
public:
    virtual ~RenderService() = default;
    // `layout` is what the program must declare; nullopt takes it as it declares itself.
    virtual Result<ProgramRef> loadProgram(const QString& key, const QByteArray& fragmentSource,
                                           std::optional<ProgramLayout> layout) = 0;
    virtual Result<ImageRef> render(const ShaderInstance& shader, QSize pixels,
                                    RenderFormat format = RenderFormat::Rgba8) = 0;

    // A render big enough to be felt can go in strips of rows, with the caller's event loop
    // turning between them. The rows of one strip for a render of `pixels`: all of them unless
    // the service draws strips.
    virtual int stripRows(QSize pixels) const { return pixels.height(); }
    // Draws rows [top, top + rows) of the render of `pixels` into the same rows of `into`, an
    // image of the render's size in the format's layout (RGBA8888 or RGBA64).
    virtual Result<bool> renderStrip(const ShaderInstance& shader, QSize pixels,
                                     RenderFormat format, int top, int rows, QImage& into);
    // Before a render in strips: moves up to about `pixels` more pixels of the images `shader`
    // samples to the GPU, so that no strip waits for a whole large image's upload. True once they
    // are all there; a service that needs no uploads says so at once.
    virtual bool uploadInputs(const ShaderInstance& shader, qint64 pixels) {
        (void)shader;
        (void)pixels;
        return true;
    }
    // True when it draws RenderFormat::Float32 and samples float images.
    virtual bool drawsFloatImages() const { return false; }
};

// What every render answers when the studio has no renderer (no OpenGL on the machine).
Error noRenderer();
// `gpu`'s render, or noRenderer() when there is none.
Result<ImageRef> renderWith(RenderService* gpu, const ShaderInstance& shader, QSize pixels,
                            RenderFormat format);

} // namespace veltrane
