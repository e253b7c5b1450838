#pragma once
// Reading an input file whole, safely: whatever the name points at, the read neither blocks nor
// grows without bound.
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace veltrane {

// Far beyond any image the decoder accepts; stops a mislabelled huge file from being read whole.
inline constexpr qint64 kMaxInputFileBytes = qint64(1) << 30;

// Reads the regular file at `path` (see nativePath) if it holds at most `limit` bytes. A named
// pipe, a device or a folder is refused without waiting on it, and the size is checked by what
// the read returns, not by what the file system says. The error is the reason alone, e.g. "No
// such file or directory" or "it is a named pipe, not a file". Safe on any thread.
Result<QByteArray> readInputFile(const QString& path, qint64 limit = kMaxInputFileBytes);

// The first `count` bytes (fewer when the file is shorter) of the regular file at `path`, under
// the same rules: a peek at a header that never waits on a pipe.
Result<QByteArray> readInputFileHead(const QString& path, qint64 count);

// Why the file at `path` is certainly no image, judged by its first bytes alone, so that a large
// file that is none is refused before it is read whole; nothing when it may be one, cannot be
// read, or is too short to tell (the decoder gives its own reasons then).
std::optional<QString> notAnImageByItsFirstBytes(const QString& path);

// readInputFile for an image to load: the error names the file ("cannot read stone.png: No such
// file or directory"). Of a file whose first bytes are no image's only those are read, which the
// decoder then refuses with its reason. Safe on any thread.
Result<QByteArray> readImageFile(const QString& path);

} // namespace veltrane
