#pragma once
// Linked programs kept as the GL's own binaries in a folder, so that a later process skips the
// GLSL compiler: its first compile alone, the vertex stage, took 4–7 ms of a CLI run on two
// cores, and a program loads from its binary in under 1 ms. A file for each driver and pair of
// sources; a binary the driver no longer takes is built again and replaced. Needs a current
// context.
#include "platform/gl/gl.h"

#include <QByteArray>
#include <QString>

namespace veltrane::gl {

// The user's folder for it: veltrane/programs in the cache location (~/.cache on Linux).
QString defaultProgramCacheFolder();

class ProgramCache {
public:
    // `folder` is made when the first program is stored; the driver is the current context's.
    explicit ProgramCache(QString folder);

    // The program built from these sources, linked, or 0 when it is not kept or not taken.
    GLuint load(const QByteArray& vertex, const QByteArray& fragment) const;
    // Keeps a linked program built with GL_PROGRAM_BINARY_RETRIEVABLE_HINT; best effort.
    void store(GLuint program, const QByteArray& vertex, const QByteArray& fragment) const;

private:
    QString pathFor(const QByteArray& vertex, const QByteArray& fragment) const;
    QString folder_;
    QByteArray driver_;
};

} // namespace veltrane::gl
