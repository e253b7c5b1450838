#include "platform/files/file_reader.h"

#include "platform/files/native_path.h"
#include "platform/images/image_format_check.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {
namespace {

// Enough for every signature the decoder knows, BMP's header fields included.
constexpr qint64 kSniffBytes = 26;

// Certainly no image: long enough to tell, and no signature matches. A shorter file is left to
// the decoder's reasons.
bool isNoImage(const QByteArray& head) {
    return head.size() >= kSniffBytes && !sniffImageFormat(head);
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> notAFile(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

QString tooLarge(qint64 size, qint64 limit) {
    return QStringLiteral("it is too large (%1 MB; at most %2 MB)")
        .arg(size >> 20)
        .arg(limit >> 20);
}

QString grewTooLarge(qint64 limit) {
    return QStringLiteral("it is too large (more than %1 MB)").arg(limit >> 20);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens `path` for reading without blocking and refuses anything but a regular file.
std::optional<QString> openRegular(const QString& path, Descriptor& file, struct stat& info) {
    // Non-blocking, so that opening a pipe with no writer returns at once; the mode check then
    // refuses it.
    file.fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        return systemReason(errno);
    if (::fstat(file.fd, &info) != 0)
        return systemReason(errno);
    return notAFile(info.st_mode);
}

// Reads into `bytes` from offset `used` until the end of the file or of `bytes`.
std::optional<QString> readInto(int fd, QByteArray& bytes, qint64& used) {
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        if (got == 0)
            break;
        used += got;
    }
    return std::nullopt;
}

} // namespace

Result<QByteArray> readInputFile(const QString& path, qint64 limit) {
    Descriptor file{-1};
    struct stat info {};
    if (auto failed = openRegular(path, file, info))
        return Error{*failed};
    if (info.st_size > limit)
        return Error{tooLarge(info.st_size, limit)};

    QByteArray bytes;
    // One byte past the limit tells a file that grew (or lied about its size) from one that fits.
    bytes.resize(qMin<qint64>(qMax<qint64>(info.st_size, 0), limit) + 1);
    qint64 used = 0;
    while (true) {
        if (auto failed = readInto(file.fd, bytes, used))
            return Error{*failed};
        if (used < bytes.size() || used > limit)
            break; // the end of the file, or past the limit
        bytes.resize(qMin<qint64>(limit + 1, qMax<qint64>(used * 2, 1 << 16)));
    }
    if (used > limit)
        return Error{grewTooLarge(limit)};
    bytes.resize(used);
    return bytes;
}

Result<QByteArray> readInputFileHead(const QString& path, qint64 count) {
    Descriptor file{-1};
    struct stat info {};
    if (auto failed = openRegular(path, file, info))
        return Error{*failed};
    QByteArray bytes(qMax<qint64>(count, 0), Qt::Uninitialized);
    qint64 used = 0;
    if (auto failed = readInto(file.fd, bytes, used))
        return Error{*failed};
    bytes.resize(used);
    return bytes;
}

std::optional<QString> notAnImageByItsFirstBytes(const QString& path) {
    const Result<QByteArray> head = readInputFileHead(path, kSniffBytes);
    if (head && isNoImage(*head))
        return unknownFormatMessage(*head);
    return std::nullopt;
}

Result<QByteArray> readImageFile(const QString& path) {
    // A file that is no image is read no further than its first bytes: they are all the decoder
    // needs to refuse it with its own reason, and a large one is never read whole.
    if (Result<QByteArray> head = readInputFileHead(path, kSniffBytes); head && isNoImage(*head))
        return head;
    Result<QByteArray> bytes = readInputFile(path);
    if (!bytes)
        return Error{QStringLiteral("cannot read %1: %2")
                         .arg(displayName(QFileInfo(path).fileName()), bytes.error())};
    return bytes;
}

} // namespace veltrane
