#include "platform/file_writer.h"

#include <QSaveFile>

namespace veltrane {

Result<bool> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Never write in place: without a temporary file a failure could leave half a file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Error{file.errorString()};
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return Error{error};
    }
    // commit() flushes, syncs to disk and renames over the target; on failure it removes the
    // temporary file and the target keeps its old contents.
    if (!file.commit())
        return Error{file.errorString()};
    return true;
}

} // namespace veltrane
