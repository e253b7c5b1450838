#include "platform/gl/gl_program.h"

#include <QRegularExpression>
#include <algorithm>

namespace veltrane::gl {
namespace {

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

// The source with `#define macro value` after its #version line; #line keeps the compiler's line
// numbers those of the file.
QByteArray withDefine(const QByteArray& source, const char* macro, int value) {
    const QByteArray define =
        QByteArray("#define ") + macro + ' ' + QByteArray::number(value) + '\n';
    if (!source.startsWith("#version"))
        return define + "#line 1\n" + source;
    const qsizetype eol = source.indexOf('\n');
    if (eol < 0)
        return source + '\n' + define;
    return source.left(eol + 1) + define + "#line 2\n" + source.mid(eol + 1);
}

} // namespace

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
QByteArrayList declaredSamplers(const QByteArray& source) {
    static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sampler(
        QStringLiteral(R"(\buniform\s+(?:(?:lowp|mediump|highp)\s+)?sampler2D\s+(\w+)\s*;)"));
    const QString code = QString::fromUtf8(source).remove(comments);
    QByteArrayList names;
    for (auto it = sampler.globalMatch(code); it.hasNext();)
        names << it.next().captured(1).toUtf8();
    return names;
}

// Compiles the fragment source with the shared vertex shader and links them.
Result<GLuint> link(GLuint vertexShader, const QByteArray& source, const QString& key,
                    bool retrievable) {
    auto fragment = compile(GL_FRAGMENT_SHADER, source, key);
    if (!fragment)
        return Error{fragment.error()};
    const GLuint id = glCreateProgram();
    glAttachShader(id, vertexShader);
    glAttachShader(id, *fragment);
    if (retrievable)
        glProgramParameteri(id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(id);
    glDetachShader(id, vertexShader);
    glDetachShader(id, *fragment);
    glDeleteShader(*fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const QString log = programLog(id);
        glDeleteProgram(id);
        return Error{QStringLiteral("%1 does not link: %2").arg(key, log)};
    }
    return id;
}

namespace {

// The name of active uniform `index`, as the GL gives it.
QByteArray uniformName(GLuint id, GLuint index) {
    GLint longest = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    QByteArray name(std::max(longest, 1), '\0');
    GLsizei length = 0;
    glGetActiveUniformName(id, index, GLsizei(name.size()), &length, name.data());
    name.truncate(std::max(length, 0));
    return name;
}

} // namespace

// The float block of a linked program: one std140 block of separate floats, slot i at byte 4·i.
// Sets *floats to the members' names in slot order and *blockSize (nothing and 0 without a
// block); the error text otherwise.
std::optional<QString> inspectFloatBlock(GLuint id, QByteArrayList* floats, GLint* blockSize) {
    floats->clear();
    *blockSize = 0;
    GLint blocks = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    if (blocks > 1)
        return QStringLiteral("declares %1 uniform blocks; the float slots belong in one")
            .arg(blocks);
    if (blocks == 0)
        return std::nullopt;
    GLint members = 0;
    glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_DATA_SIZE, blockSize);
    glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &members);
    std::vector<GLint> indices(members);
    if (members > 0)
        glGetActiveUniformBlockiv(id, 0, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data());
    std::vector<GLuint> uindices(indices.begin(), indices.end());
    std::vector<GLint> types(members), sizes(members), offsets(members);
    if (members > 0) {
        glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_TYPE, types.data());
        glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_SIZE, sizes.data());
        glGetActiveUniformsiv(id, members, uindices.data(), GL_UNIFORM_OFFSET, offsets.data());
    }
    for (int i = 0; i < members; ++i)
        if (types[i] != GL_FLOAT || sizes[i] != 1)
            return QStringLiteral("its uniform block must hold separate floats only "
                                  "(no arrays, vectors or other types)");
    // The GL lists the members in an order of its own; their offsets give the slots.
    std::vector<std::pair<GLint, QByteArray>> slots;
    for (int i = 0; i < members; ++i)
        slots.emplace_back(offsets[i], uniformName(id, uindices[i]));
    std::sort(slots.begin(), slots.end());
    for (int i = 0; i < members; ++i) {
        if (slots[i].first != 4 * i)
            return QStringLiteral("its float block is not packed 4 bytes a slot "
                                  "(declare it layout(std140))");
        floats->append(slots[i].second);
    }
    if (*blockSize < 4 * members)
        return QStringLiteral("its float block is %1 bytes, too small for %2 floats")
            .arg(*blockSize)
            .arg(members);
    return std::nullopt;
}

namespace {

// The first place where the names a program declares part from those it must declare.
std::optional<QString> firstDifference(const QByteArrayList& found, const QByteArrayList& declared,
                                       const char* what) {
    for (qsizetype i = 0; i < declared.size(); ++i)
        if (found.value(i) != declared[i])
            return QStringLiteral("its %1 %2 is %3 where %4 is declared")
                .arg(QLatin1String(what))
                .arg(i)
                .arg(QString::fromUtf8(found.value(i)), QString::fromUtf8(declared[i]));
    return std::nullopt;
}

} // namespace

std::optional<QString> checkLayout(const ProgramLayout& declared, const QByteArrayList& floats,
                                   const QByteArrayList& samplers) {
    if (floats.size() != declared.floatSlots.size())
        return QStringLiteral("declares %1 float slots; it must declare %2")
            .arg(floats.size())
            .arg(declared.floatSlots.size());
    if (samplers.size() != declared.samplers.size())
        return QStringLiteral("declares %1 image samplers; it must declare %2")
            .arg(samplers.size())
            .arg(declared.samplers.size());
    if (auto why = firstDifference(floats, declared.floatSlots, "float slot"))
        return why;
    return firstDifference(samplers, declared.samplers, "sampler");
}

// The per-program state that is set once: block binding, sampler i on texture unit i.
Variant finishVariant(GLuint id, const QByteArrayList& samplers, bool hasBlock) {
    if (hasBlock)
        glUniformBlockBinding(id, 0, 0);
    glUseProgram(id);
    for (int i = 0; i < samplers.size(); ++i) {
        const GLint location = glGetUniformLocation(id, samplers[i].constData());
        if (location >= 0)
            glUniform1i(location, i);
    }
    return Variant{id, glGetUniformLocation(id, "uTargetSize"), glGetUniformLocation(id, "uView"),
                   glGetUniformLocation(id, "uPlane"), glGetUniformLocation(id, "uPairTop")};
}

namespace {
std::size_t textureCount(const ProgramLayout& layout) {
    return std::size_t(std::max(1, layout.variants)) * (layout.splitOutMacro ? 3 : 1);
}
} // namespace

std::size_t unpairedVariantCount(const ProgramLayout& layout) {
    return textureCount(layout) * (layout.greyPlaneMacro ? 2 : 1);
}

std::size_t variantCount(const ProgramLayout& layout) {
    return unpairedVariantCount(layout) * (layout.rowPairsMacro ? 2 : 1);
}

QByteArray variantSource(const QByteArray& source, const ProgramLayout& layout, std::size_t index) {
    // Index = paired · unpaired builds + plane · texture builds + pass · kernels + kernel,
    // passes being the whole program, its first half and its second half.
    const std::size_t paired = index / unpairedVariantCount(layout);
    index %= unpairedVariantCount(layout);
    const std::size_t plane = index / textureCount(layout);
    index %= textureCount(layout);
    const std::size_t kernels = std::size_t(std::max(1, layout.variants));
    const std::size_t pass = index / kernels, kernel = index % kernels;
    QByteArray built = source;
    if (paired && layout.rowPairsMacro)
        built = withDefine(built, layout.rowPairsMacro, 1);
    if (plane && layout.greyPlaneMacro)
        built = withDefine(built, layout.greyPlaneMacro, 1);
    if (layout.variantMacro)
        built = withDefine(built, layout.variantMacro, static_cast<int>(kernel) + 1);
    if (pass == 1 && layout.splitOutMacro)
        built = withDefine(built, layout.splitOutMacro, 1);
    if (pass == 2 && layout.splitInMacro)
        built = withDefine(built, layout.splitInMacro, 1);
    return built;
}

} // namespace veltrane::gl
