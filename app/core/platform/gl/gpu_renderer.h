#pragma once
// The offscreen GPU renderer: loads fragment programs, draws a shader instance over a target of a
// given pixel size and reads the result back as an Image (row 0 is the top of the map). It owns
// its GL context and every GL object it makes; all of them go in one cleanup, context current.
#include "platform/gl/gl_context.h"
#include "platform/gl/render_service.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

class GpuRenderer final : public RenderService {
public:
    using ContextFactory = std::function<Result<GlContextRef>()>;

    // The context is made on first use; if that fails, every call fails with its error text.
    explicit GpuRenderer(ContextFactory makeContext, int maxRasterSide = kRasterSizeLimit);
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    static std::shared_ptr<GpuRenderer> withQtContext();
    static std::shared_ptr<GpuRenderer> withEglContext();

    // Makes the context (if not yet made) and the shared GL objects. False with error() on failure.
    bool ready();
    QString error() const { return initError_; }
    QString describe() const;

    // Compiles with the shared vertex shader, links and checks the float block's members and the
    // samplers, names and order, against the layout given (without one, the program is taken as
    // it declares itself). Draws once
    // so that a driver that compiles lazily does it now, not on the first visible frame; the
    // other variants of a program with variants are built on their first draw.
    Result<ProgramRef> loadProgram(const QString& key, const QByteArray& fragmentSource,
                                   std::optional<ProgramLayout> layout) override;

    // Draws the instance over a target of `pixels` (each side clamped to 1..maxRasterSide()) and
    // reads it back. Every sampler of the instance must hold an image.
    Result<ImageRef> render(const ShaderInstance& shader, QSize pixels,
                            RenderFormat format = RenderFormat::Rgba8) override;

    // The formats of the warm-up draw: llvmpipe compiles a program again for each texture and
    // target format it meets, so a warm-up is worth its time only in the formats real draws use.
    // Rgba8 → Rgba8 unless set (the studio's views). It also builds apart textures whose sides
    // are powers of two: `imageSize`, the first real image's, gives the warm-up's texture sides
    // of the same kind (a 2048² map drew 70 ms later on a cold cache without it).
    // `fullSize`: the first draws are full-size renders, which programs with row pairs draw so.
    void setWarmUpFormats(TextureFormat texture, RenderFormat target, QSize imageSize = QSize(),
                          bool fullSize = false);
    // Where built programs are kept between runs (program_cache.h); none unless set, before the
    // context is made.
    void setProgramCacheFolder(const QString& folder);
    // Whether the GL may read a grey plane where it lies where the driver can
    // (GL_AMD_pinned_memory): on unless set, before the context is made. Off, it is copied, as on
    // drivers without it.
    void setPinnedMemory(bool allowed);

    int stripRows(QSize pixels) const override;
    // One image's rows at a time, into a texture that draws complete whenever it is drawn.
    bool uploadInputs(const ShaderInstance& shader, qint64 pixels) override;
    bool drawsFloatImages() const override { return true; }
    Result<bool> renderStrip(const ShaderInstance& shader, QSize pixels, RenderFormat format,
                             int top, int rows, QImage& into) override;

    int maxRasterSide() const { return maxRasterSide_; }
    void setMaxRasterSide(int side) { maxRasterSide_ = side < 1 ? 1 : side; }
    QSize clampedSize(QSize pixels) const;
    // The largest side this GPU can sample and draw (the smallest of its texture, renderbuffer
    // and viewport limits); 0 when no context can be made.
    int deviceMaxSide();

    // Textures of images that are still alive; those of dead images are freed on the next render
    // or by releaseUnusedTextures().
    int cachedTextureCount() const;
    void releaseUnusedTextures();

private:
    struct Gl;
    std::unique_ptr<Gl> gl_;
    ContextFactory makeContext_;
    QString initError_;
    bool initTried_ = false;
    int maxRasterSide_;
    TextureFormat warmTexture_ = TextureFormat::Rgba8;
    QSize warmImageSize_;
    bool warmFullSize_ = false;
    QString programCacheFolder_;
    bool pinnedMemoryAllowed_ = true;
    RenderFormat warmTarget_ = RenderFormat::Rgba8;
    void cleanup();
    Result<bool> drawRows(const ShaderInstance& shader, QSize size, RenderFormat format, int top,
                          int rows, QImage& into);
};

} // namespace veltrane
