#pragma once
// Building GL programs for the renderer: compiling and linking with the shared vertex shader,
// reading a program's float block, the samplers its source declares and the source of each of
// its variants. Every function needs a current context.
#include "platform/gl/gl.h"
#include "platform/gl/program_layout.h"
#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>
#include <vector>

namespace veltrane::gl {

// One build of a program: its GL name and the locations the vertex stage reads.
struct Variant {
    GLuint id = 0; // 0 until built
    GLint targetSizeLocation = -1;
    GLint viewLocation = -1;    // the part of the map the target shows
    GLint planeLocation = -1;   // uPlane of a build that reads a grey plane
    GLint pairTopLocation = -1; // uPairTop of a build that makes row pairs
};
using Variants = std::vector<Variant>;

Result<GLuint> compile(GLenum stage, const QByteArray& source, const QString& what);
// Compiles the fragment source with the shared vertex shader and links them; `retrievable` asks
// the GL to keep the program's binary for glGetProgramBinary.
Result<GLuint> link(GLuint vertexShader, const QByteArray& source, const QString& key,
                    bool retrievable = false);
// Sampler names in declaration order: GL reports active uniforms in an order of its own, and the
// sampler index is the declaration order.
QByteArrayList declaredSamplers(const QByteArray& source);
// The float block of a linked program: one std140 block of separate floats, slot i at byte 4·i.
// Sets *floats to the members' names in slot order and *blockSize (nothing and 0 without a
// block); the error text otherwise.
std::optional<QString> inspectFloatBlock(GLuint id, QByteArrayList* floats, GLint* blockSize);
// Why a program whose block holds `floats` and whose source declares `samplers` (names in order)
// is not the declared one: the counts first, then the first name out of place.
std::optional<QString> checkLayout(const ProgramLayout& declared, const QByteArrayList& floats,
                                   const QByteArrayList& samplers);
// The per-program state that is set once: block binding, sampler i on texture unit i.
Variant finishVariant(GLuint id, const QByteArrayList& samplers, bool hasBlock);
// How many builds a program with the layout can have, and the source of build `index` (0-based).
std::size_t variantCount(const ProgramLayout& layout);
std::size_t unpairedVariantCount(const ProgramLayout& layout); // the builds without row pairs
QByteArray variantSource(const QByteArray& source, const ProgramLayout& layout, std::size_t index);

} // namespace veltrane::gl
