#pragma once
// Writing a whole file so that it either lands complete and flushed to disk or not at all: the
// bytes go to a temporary file beside the target, which replaces the target only once everything
// is written. A failed or cancelled write leaves an existing file untouched.
#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace veltrane {

// Creates or replaces the file at `path` (see nativePath), keeping an existing file's permissions
// and writing through a symbolic link to its target. The error is the system's own reason for the
// step that failed ("No space left on device"); callers add the path. The value is always true;
// the result only tells success from failure. Safe to call from a worker thread.
//
// The temporary file has no name while it is written where the file system allows (Linux's
// O_TMPFILE), so a killed write leaves nothing behind. Elsewhere it is named
// ".{name}.veltrane-{pid}-{random}" beside the target; a later write of the same target removes
// such files of processes that no longer run.
Result<bool> writeFileAtomically(const QString& path, const QByteArray& bytes);

namespace writer_detail {
// The named form only, as on file systems without O_TMPFILE; for tests.
Result<bool> writeWithNamedTemporary(const QString& path, const QByteArray& bytes);
} // namespace writer_detail

} // namespace veltrane
