/*
 * Draws a fragment shader over a full quad into an offscreen framebuffer and reads the pixels back
 * as an image. The OpenGL context is made on first need by ready(), which has to succeed before a
 * program is loaded or rendered. loadProgram compiles, links, checks and warms up a program once;
 * render then uploads the images not yet on the GPU, binds them, draws and reads back. Textures
 * and programs are tracked through weak references and deleted by a later sweep, when the context
 * is current. Programs carry the serial of the state that made them, and render accepts no others.
 */
#include "platform/gpu_renderer.h"

#include "platform/gl.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

namespace veltrane {

// Each row gives the float slots, then the image samplers: normal_map.frag must have 8 and 1. A
// key outside the table gives nullopt, and loadProgram then skips the count checks but keeps the
// rules on the block's form.
std::optional<ProgramLayout> knownProgramLayout(const QString& key) {
    static const struct {
        const char* key;
        ProgramLayout layout;
    } table[] = {
        {"shaders/normal_map.frag", {8, 1}},
        {"shaders/displacement_map.frag", {5, 1}},
        {"shaders/lighting_preview.frag", {7, 1}},
        {"shaders/material_preview.frag", {7, 2}},
        // The rest of a PBR set; each reads a height plane (height_plane.h).
        {"shaders/ao_map.frag", {5, 1}},
        {"shaders/curvature_map.frag", {5, 1}},
        {"shaders/roughness_map.frag", {7, 1}},
        {"shaders/orm_map.frag", {10, 1}},
    };
    for (const auto& row : table)
        if (key == QLatin1String(row.key))
            return row.layout;
    return std::nullopt;
}

namespace {

// Atomic because renderers may be set up on different threads. Counting starts at 1, so a
// GlProgram whose owner is still 0 matches no renderer.
std::atomic<std::uint64_t> g_nextOwner{1};

QString glErrorText(GLenum e) {
    return QStringLiteral("OpenGL error 0x%1").arg(e, 4, 16, QLatin1Char('0'));
}

QString shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    QByteArray log(std::max(length, 1), '\0');
    glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
    return QString::fromUtf8(log.constData()).trimmed();
}

QString programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    QByteArray log(std::max(length, 1), '\0');
    glGetProgramInfoLog(program, log.size(), nullptr, log.data());
    return QString::fromUtf8(log.constData()).trimmed();
}

Result<GLuint> compile(GLenum stage, const QByteArray& source, const QString& what) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.constData();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const QString log = shaderLog(shader);
        glDeleteShader(shader);
        return Error{QStringLiteral("%1 does not compile: %2").arg(what, log)};
    }
    return shader;
}

// Sampler names in declaration order: GL reports active uniforms in an order of its own, and the
// sampler index is the declaration order.
QStringList declaredSamplers(const QByteArray& source) {
    static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sampler(
        QStringLiteral(R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+(\w+)\s*;)"));
    const QString code = QString::fromUtf8(source).remove(comments);
    QStringList names;
    for (auto it = sampler.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Nearest texel, clamped, one level: programs wrap in their own code where they need to.
void setTextureParameters() {
    // Acts on the texture bound to the active unit. GL's default minifying filter expects mipmaps,
    // and a texture with level 0 alone would be incomplete under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Holds a GL program's name without owning it: the last reference may be dropped where no context
// is current, so its destruction makes no GL call. Gl::programs keeps the same id beside a weak
// reference, and sweep() deletes the GL program once this object is gone.
class GlProgram final : public FragmentProgram {
public:
    QString key() const override { return key_; }
    int floatCount() const override { return floats_; }
    int samplerCount() const override { return samplers_; }

    QString key_;
    int floats_ = 0;
    int samplers_ = 0;
    GLuint id = 0;
    GLint blockSize = 0; // bytes of the float block, 0 without one
    GLint targetSizeLocation = -1;
    std::uint64_t owner = 0;
};

} // namespace

// Everything that lives in one context. Destroying it makes no GL calls for the ids it holds, so
// cleanup() must delete those objects, with the context current, before dropping it.
struct GpuRenderer::Gl {
    GlContextRef context;
    std::uint64_t serial = g_nextOwner++;
    GLuint vertexShader = 0;
    GLuint vao = 0;
    GLuint ubo = 0;
    GLuint blankTexture = 0; // bound to every unit of a warm-up draw

    struct Target {
        GLuint fbo = 0;
        GLuint colour = 0;
        QSize size;
    };
    Target targets[2]; // by RenderFormat

    struct Texture {
        std::weak_ptr<const Image> image;
        GLuint id = 0;
    };
    std::unordered_map<std::uint64_t, Texture> textures;

    struct Program {
        std::weak_ptr<const GlProgram> program;
        // A copy of the program's id, since the GlProgram can no longer be read once it has
        // expired.
        GLuint id = 0;
    };
    std::vector<Program> programs;

    std::vector<float> blockData;

    // Deletes the GL objects whose image or program has no owner left. Needs the context current,
    // so render and releaseUnusedTextures call it only after ready() succeeds.
    void sweep() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.image.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        // The predicate also deletes the GL program; remove_if applies it exactly once to each
        // element, so no id is deleted twice.
        auto dead = std::remove_if(programs.begin(), programs.end(), [](const Program& p) {
            if (!p.program.expired())
                return false;
            glDeleteProgram(p.id);
            return true;
        });
        programs.erase(dead, programs.end());
    }

    // Returns the cached texture or uploads a new one. An upload leaves its texture bound to the
    // active unit, while a hit binds nothing, so callers must bind the result themselves.
    GLuint textureFor(const ImageRef& image) {
        auto found = textures.find(image->id());
        if (found != textures.end())
            return found->second.id;
        const QImage& px = image->pixels();
        const bool deep = image->isDeep();
        const bool grey = px.format() == QImage::Format_Grayscale16;
        const int pixelBytes = grey ? 2 : deep ? 8 : 4;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        setTextureParameters();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL wants the stride in texels, while QImage gives it in bytes and pads rows to a
        // multiple of 4. A grey row of 5 texels takes 10 bytes, padded to 12, so the length is 12
        // / 2 = 6 and GL skips the padding. Without it each row would drift by one more texel.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(px.bytesPerLine() / pixelBytes));
        // 16-bit sources stay 16-bit on the GPU, so heights from 16-bit files do not band. Grey
        // ones take one channel, read back as (g, g, g, 1) like any grey image.
        if (grey) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, px.width(), px.height(), 0, GL_RED,
                         GL_UNSIGNED_SHORT, px.constBits());
            const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, deep ? GL_RGBA16 : GL_RGBA8, px.width(), px.height(), 0,
                         GL_RGBA, deep ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, px.constBits());
        }
        // The row length is context state; left set, it would skew the next upload that relies on
        // the default.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        textures.emplace(image->id(), Texture{image, id});
        return id;
    }

    // Leaves the framebuffer bound, which draw() and the read-back in render rely on.
    Result<GLuint> targetFor(RenderFormat format, QSize size) {
        Target& t = targets[format == RenderFormat::Rgba16 ? 1 : 0];
        if (!t.fbo) {
            glGenFramebuffers(1, &t.fbo);
            glGenRenderbuffers(1, &t.colour);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        if (t.size != size) {
            glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
            glRenderbufferStorage(GL_RENDERBUFFER,
                                  format == RenderFormat::Rgba16 ? GL_RGBA16 : GL_RGBA8,
                                  size.width(), size.height());
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      t.colour);
            t.size = size;
            const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE) {
                // Forgets the size, so the next call allocates and checks again instead of taking
                // the broken target as ready.
                t.size = QSize();
                return Error{QStringLiteral("the offscreen target of %1×%2 is incomplete (0x%3)")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(status, 4, 16, QLatin1Char('0'))};
            }
        }
        return t.fbo;
    }

    // Expects the target framebuffer and the textures to be bound already. For a program with a
    // float block, floatCount values must fit in blockSize, since std::copy does not check.
    void draw(const GlProgram& program, const float* floats, int floatCount, QSize pixels) {
        glViewport(0, 0, pixels.width(), pixels.height());
        glUseProgram(program.id);
        // The quad's position is handed on in the units of slots 0 and 1.
        const float w = floatCount > 0 ? floats[0] : float(pixels.width());
        const float h = floatCount > 1 ? floats[1] : float(pixels.height());
        // With slots 0 and 1 at 200 and 100 and a 400×200 raster, the uniform is (200, 100):
        // positions stay in slot units whatever the raster's size.
        glUniform2f(program.targetSizeLocation, w, h);
        if (program.blockSize > 0) {
            // A driver may round the block up: 5 floats take 20 bytes, and a reported size of 32
            // gives 8 entries, the last 3 left at zero. The buffer must cover the whole block, not
            // just the used slots.
            blockData.assign(program.blockSize / sizeof(float), 0.0f);
            std::copy(floats, floats + floatCount, blockData.begin());
            glBindBuffer(GL_UNIFORM_BUFFER, ubo);
            glBufferData(GL_UNIFORM_BUFFER, program.blockSize, blockData.data(), GL_STREAM_DRAW);
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
        }
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

// Makes no context yet; ready() does. A side limit of at least 1 keeps the range in clampedSize
// valid, as std::clamp needs its low bound not to exceed the high one.
GpuRenderer::GpuRenderer(ContextFactory makeContext, int maxRasterSide)
    : makeContext_(std::move(makeContext))
    , maxRasterSide_(std::max(1, maxRasterSide)) {}

GpuRenderer::~GpuRenderer() {
    cleanup();
}

std::shared_ptr<GpuRenderer> GpuRenderer::withQtContext() {
    return std::make_shared<GpuRenderer>(&makeQtGlContext);
}

std::shared_ptr<GpuRenderer> GpuRenderer::withEglContext() {
    return std::make_shared<GpuRenderer>(&makeEglSurfacelessContext);
}

QString GpuRenderer::describe() const {
    return gl_ ? gl_->context->describe() : QStringLiteral("no OpenGL context");
}

// Makes the context current, creating it and the shared objects on the first call. A failed step
// leaves its reason in initError_, which loadProgram and render pass on.
bool GpuRenderer::ready() {
    if (gl_) {
        // A failure here is not final: gl_ stays, and the next call tries again.
        if (gl_->context->makeCurrent())
            return true;
        initError_ = QStringLiteral("could not make the OpenGL context current");
        return false;
    }
    // Set-up is attempted once per renderer, so a machine without OpenGL does not pay for a new
    // attempt on each render.
    if (initTried_)
        return false;
    initTried_ = true;

    // The factory has to return with its context current, since compile() below calls GL without
    // making it so.
    auto context = makeContext_ ? makeContext_()
                                : Result<GlContextRef>(Error{QStringLiteral("no OpenGL context")});
    if (!context) {
        initError_ = QStringLiteral("OpenGL is not available: %1").arg(context.error());
        return false;
    }
    QFile file(QStringLiteral(":/shaders/fullscreen.vert"));
    if (!file.open(QIODevice::ReadOnly)) {
        initError_ = QStringLiteral("the vertex shader shaders/fullscreen.vert is missing");
        return false;
    }
    auto vertex =
        compile(GL_VERTEX_SHADER, file.readAll(), QStringLiteral("shaders/fullscreen.vert"));
    if (!vertex) {
        initError_ = vertex.error();
        return false;
    }
    auto gl = std::make_unique<Gl>();
    gl->context = std::move(*context);
    gl->vertexShader = *vertex;
    glGenVertexArrays(1, &gl->vao); // core profile draws nothing without a bound VAO
    glGenBuffers(1, &gl->ubo);
    glGenTextures(1, &gl->blankTexture);
    glBindTexture(GL_TEXTURE_2D, gl->blankTexture);
    // 3×3, not 1×1: measured here, a 1×1 texture leaves llvmpipe to compile again (about 450 ms)
    // on the first draw from a real image, a 3×3 one does not.
    std::vector<unsigned char> grey(3 * 3 * 4, 128);
    // The same sampling state as every image's texture: llvmpipe compiles a variant per state,
    // and the warm-up draw is only worth its time if it compiles the one real draws use.
    setTextureParameters();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey.data());
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // One check covers the GL calls of the whole set-up. The state moves into gl_ first because
    // cleanup() works on gl_ alone.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        gl_ = std::move(gl);
        cleanup();
        initError_ = QStringLiteral("OpenGL set-up failed: %1").arg(glErrorText(e));
        return false;
    }
    gl_ = std::move(gl);
    return true;
}

// Does nothing when there is no state, so the destructor may follow an explicit call. If the
// context cannot be made current, the deletes are skipped, as GL calls would reach no context or
// another one, and only the C++ side is dropped.
void GpuRenderer::cleanup() {
    if (!gl_)
        return;
    if (gl_->context->makeCurrent()) {
        for (auto& [id, t] : gl_->textures)
            glDeleteTextures(1, &t.id);
        for (auto& p : gl_->programs)
            glDeleteProgram(p.id);
        for (auto& t : gl_->targets) {
            glDeleteFramebuffers(1, &t.fbo);
            glDeleteRenderbuffers(1, &t.colour);
        }
        glDeleteTextures(1, &gl_->blankTexture);
        glDeleteBuffers(1, &gl_->ubo);
        glDeleteVertexArrays(1, &gl_->vao);
        glDeleteShader(gl_->vertexShader);
        gl_->context->doneCurrent();
    }
    gl_.reset();
}

// Each side is limited on its own, so the aspect ratio can change: with a limit of 4096, 0×5000
// becomes 1×4096.
QSize GpuRenderer::clampedSize(QSize pixels) const {
    return {std::clamp(pixels.width(), 1, maxRasterSide_),
            std::clamp(pixels.height(), 1, maxRasterSide_)};
}

int GpuRenderer::deviceMaxSide() {
    if (!ready())
        return 0;
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The smallest limit wins, since a map's sides must fit a texture, a renderbuffer and the
    // viewport alike: 16384, 8192 and 16384×16384 give 8192.
    return std::max(0, std::min({texture, renderbuffer, viewport[0], viewport[1]}));
}

int GpuRenderer::cachedTextureCount() const {
    return gl_ ? static_cast<int>(gl_->textures.size()) : 0;
}

void GpuRenderer::releaseUnusedTextures() {
    if (ready())
        gl_->sweep();
}

Result<ProgramRef> GpuRenderer::loadProgram(const QString& key, const QByteArray& fragmentSource) {
    if (!ready())
        return Error{initError_};

    auto fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, key);
    if (!fragment)
        return Error{fragment.error()};
    const GLuint id = glCreateProgram();
    glAttachShader(id, gl_->vertexShader);
    glAttachShader(id, *fragment);
    glLinkProgram(id);
    // Detaching lets the fragment shader be freed at once, while the vertex shader stays for later
    // programs.
    glDetachShader(id, gl_->vertexShader);
    glDetachShader(id, *fragment);
    glDeleteShader(*fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const QString log = programLog(id);
        glDeleteProgram(id);
        return Error{QStringLiteral("%1 does not link: %2").arg(key, log)};
    }
    // For failures between linking and registration: the program is in no list yet, so nothing
    // else would delete it.
    auto fail = [&](const QString& why) -> Result<ProgramRef> {
        glDeleteProgram(id);
        return Error{QStringLiteral("%1: %2").arg(key, why)};
    };

    const std::optional<ProgramLayout> expected = knownProgramLayout(key);

    // The float block: one std140 block of separate floats, slot i at byte 4·i.
    GLint blocks = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    if (blocks > 1)
        return fail(QStringLiteral("declares %1 uniform blocks; the float slots belong in one")
                        .arg(blocks));
    int floats = 0;
    GLint blockSize = 0;
    if (blocks == 1) {
        GLint members = 0;
        glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_DATA_SIZE, &blockSize);
        glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &members);
        std::vector<GLint> indices(members);
        if (members > 0)
            glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,
                                      indices.data());
        std::vector<GLuint> uindices(indices.begin(), indices.end());
        std::vector<GLint> types(members), sizes(members), offsets(members);
        if (members > 0) {
            glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_TYPE, types.data());
            glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_SIZE, sizes.data());
            glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_OFFSET, offsets.data());
        }
        for (int i = 0; i < members; ++i)
            if (types[i] != GL_FLOAT || sizes[i] != 1)
                return fail(QStringLiteral("its uniform block must hold separate floats only "
                                           "(no arrays, vectors or other types)"));
        // GL may list members in any order, so the offsets are sorted before the check. Five
        // floats must lie at 0, 4, 8, 12 and 16; draw() copies the slots as one flat array, so a
        // gap would shift the values after it.
        std::sort(offsets.begin(), offsets.end());
        for (int i = 0; i < members; ++i)
            if (offsets[i] != 4 * i)
                return fail(QStringLiteral("its float block is not packed 4 bytes a slot "
                                           "(declare it layout(std140))"));
        floats = members;
        if (blockSize < 4 * floats)
            return fail(QStringLiteral("its float block is %1 bytes, too small for %2 floats")
                            .arg(blockSize)
                            .arg(floats));
        glUniformBlockBinding(id, 0, 0);
    }
    const QStringList samplers = declaredSamplers(fragmentSource);
    if (expected && floats != expected->floats)
        return fail(QStringLiteral("declares %1 float slots; it must declare %2")
                        .arg(floats)
                        .arg(expected->floats));
    // Counted in the source, not among active uniforms: the linker may drop samplers the shader
    // never reads, which would make the count depend on the driver.
    if (expected && samplers.size() != expected->samplers)
        return fail(QStringLiteral("declares %1 image samplers; it must declare %2")
                        .arg(samplers.size())
                        .arg(expected->samplers));

    glUseProgram(id);
    for (int i = 0; i < samplers.size(); ++i) {
        // Sampler i reads texture unit i; set once here, never per draw.
        const GLint location = glGetUniformLocation(id, samplers[i].toUtf8().constData());
        // A location of -1 means the linker dropped the sampler. It still uses up its index: with
        // three samplers and the second unused, the third keeps unit 2.
        if (location >= 0)
            glUniform1i(location, i);
    }

    auto program = std::make_shared<GlProgram>();
    program->key_ = key;
    program->floats_ = floats;
    program->samplers_ = static_cast<int>(samplers.size());
    program->id = id;
    program->blockSize = blockSize;
    program->targetSizeLocation = glGetUniformLocation(id, "uTargetSize");
    program->owner = gl_->serial;

    // Warm-up: llvmpipe compiles a program on its first draw; pay for it now.
    auto target = gl_->targetFor(RenderFormat::Rgba8, QSize(4, 4));
    if (!target)
        return fail(target.error());
    for (int i = 0; i < program->samplers_; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, gl_->blankTexture);
    }
    // Slots 0 and 1 take the 4×4 target's size, as draw() hands them on as uTargetSize.
    std::vector<float> warm(floats, 1.0f);
    if (floats >= 2)
        warm[0] = warm[1] = 4.0f;
    gl_->draw(*program, warm.data(), floats, QSize(4, 4));
    // Waits for the draw to finish, so its cost falls here and not in the first real render.
    glFinish();
    if (const GLenum e = glGetError(); e != GL_NO_ERROR)
        return fail(QStringLiteral("drawing it failed: %1").arg(glErrorText(e)));

    // Registered last: from here sweep() and cleanup() see to the deletion, and a later call to
    // fail() would delete the id twice.
    gl_->programs.push_back({program, id});
    return ProgramRef(std::move(program));
}

Result<ImageRef> GpuRenderer::render(const ShaderInstance& shader, QSize pixels,
                                     RenderFormat format) {
    if (!ready())
        return Error{initError_};
    const auto* program = dynamic_cast<const GlProgram*>(shader.program().get());
    // GL ids mean something only in their own context: another renderer's id could name a
    // different program here.
    if (!program || program->owner != gl_->serial)
        return Error{QStringLiteral("the shader's program was not loaded by this renderer")};
    gl_->sweep();

    const auto& images = shader.samplers();
    std::vector<GLuint> textures;
    textures.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i])
            return Error{QStringLiteral("sampler %1 of %2 has no image").arg(i).arg(program->key_)};
        textures.push_back(gl_->textureFor(images[i]));
    }
    // Units are bound only after every upload: an upload binds its texture on the active unit,
    // which would replace the image an earlier sampler was given.
    for (std::size_t i = 0; i < textures.size(); ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
    }

    const QSize size = clampedSize(pixels);
    auto target = gl_->targetFor(format, size);
    if (!target)
        return Error{target.error()};
    const auto& floats = shader.floats();
    gl_->draw(*program, floats.data(), static_cast<int>(floats.size()), size);

    const bool deep = format == RenderFormat::Rgba16;
    QImage out(size, deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (out.isNull())
        return Error{
            QStringLiteral("out of memory for a %1×%2 image").arg(size.width()).arg(size.height())};
    // The quad puts the map's top on the target's first row, so rows come back in image order.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(out.bytesPerLine() / (deep ? 8 : 4)));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA,
                 deep ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, out.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // One check for uploads, draw and read-back together; the image is dropped on an error, as its
    // pixels may be undefined.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR)
        return Error{QStringLiteral("rendering %1 failed: %2").arg(program->key_, glErrorText(e))};
    return Image::create(std::move(out));
}

} // namespace veltrane
