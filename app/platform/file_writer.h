#pragma once
// Writing a whole file so that it either lands complete and flushed to disk or not at all: the
// bytes go to a temporary file beside the target, which replaces the target only once everything
// is written. A failed or cancelled write leaves an existing file untouched.
#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace veltrane {

// Creates or replaces the file at `path`. The error text is the file system's own. The value is
// always true; the result only tells success from failure. Safe to call from a worker thread.
Result<bool> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace veltrane
