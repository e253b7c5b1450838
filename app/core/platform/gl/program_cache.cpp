/*
 * Hashes the driver's strings and the two shader sources into a file name, and keeps under it a
 * four-byte binary format followed by the program's binary. Loading and storing derive the same
 * path, so after a driver or source change the lookup misses and the old file stays behind. An
 * empty folder turns both off. Failures are quiet: a load gives 0 and a store just returns, so the
 * caller must be ready to compile.
 */
#include "platform/gl/program_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace veltrane::gl {
namespace {

constexpr qint64 kLargestBinary = 16 << 20; // no program of ours comes near it

QByteArray glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? QByteArray(s) : QByteArray();
}

} // namespace

QString defaultProgramCacheFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("veltrane/programs"));
}

// Reads the driver strings once, here, so the context must already be current at construction.
ProgramCache::ProgramCache(QString folder)
    : folder_(std::move(folder))
    , driver_(glString(GL_VENDOR) + '\n' + glString(GL_RENDERER) + '\n' + glString(GL_VERSION) +
              '\n' + glString(GL_SHADING_LANGUAGE_VERSION)) {}

QString ProgramCache::pathFor(const QByteArray& vertex, const QByteArray& fragment) const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part is preceded by its length, so that text moved from one source to the other changes
    // the hash: "ab" + "c" and "a" + "bc" would otherwise feed it the same bytes.
    for (const QByteArray& part : {driver_, vertex, fragment}) {
        const auto size = quint64(part.size());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(part);
    }
    return QDir(folder_).filePath(QString::fromLatin1(hash.result().toHex()) +
                                  QStringLiteral(".bin"));
}

GLuint ProgramCache::load(const QByteArray& vertex, const QByteArray& fragment) const {
    if (folder_.isEmpty())
        return 0;
    QFile file(pathFor(vertex, fragment));
    // Four bytes or fewer hold a format at most and no binary.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 4 || file.size() > kLargestBinary)
        return 0;
    const QByteArray bytes = file.readAll();
    if (bytes.size() <= 4)
        return 0;
    GLenum format = 0;
    std::memcpy(&format, bytes.constData(), 4);
    // Clears errors left by earlier calls, which the check below would otherwise take for a
    // refused binary.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint id = glCreateProgram();
    glProgramBinary(id, format, bytes.constData() + 4, GLsizei(bytes.size() - 4));
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (glGetError() != GL_NO_ERROR || linked != GL_TRUE) {
        glDeleteProgram(id);
        return 0;
    }
    // The caller owns the program from here.
    return id;
}

void ProgramCache::store(GLuint program, const QByteArray& vertex,
                         const QByteArray& fragment) const {
    if (folder_.isEmpty())
        return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || length > kLargestBinary)
        return;
    QByteArray bytes(4 + length, Qt::Uninitialized);
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, bytes.data() + 4);
    if (glGetError() != GL_NO_ERROR || written <= 0)
        return;
    std::memcpy(bytes.data(), &format, 4);
    // The driver may write less than the length it announced; the unused tail is uninitialized and
    // must not reach the file.
    bytes.truncate(4 + written);
    if (!QDir().mkpath(folder_))
        return;
    // Whole or not at all: a file of its own, then renamed over any other process's.
    const QString path = pathFor(vertex, fragment);
    // The process id keeps two processes storing the same program out of each other's partial
    // file.
    const QString part = path + QStringLiteral(".%1.part").arg(::getpid());
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool whole = file.write(bytes) == bytes.size();
    file.close();
    if (!whole ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
}

} // namespace veltrane::gl
