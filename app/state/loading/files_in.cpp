// Files that come in other than through the open dialog: a path (the command line, the recent
// files), a drop, the clipboard. All end in the one decoding path; files from disk are
// remembered.
#include "file_dialogs.h"
#include "file_transfer.h"
#include "main_screen_state.h"
#include "platform/files/file_reader.h"
#include "platform/files/native_path.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {
namespace {

// Uncompressed: the bytes are decoded again at once and never stored.
QByteArray pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return out;
}

} // namespace

QString MainScreenState::lastFolder(FolderKind kind) const {
    const QString folder = platform_.history->folder(kind);
    return isFolder(folder) ? folder : QString();
}

void MainScreenState::rememberFolderOf(FolderKind kind, const QString& path) {
    const QFileInfo info(path);
    platform_.history->setFolder(kind,
                                 isFolder(path) ? info.absoluteFilePath() : info.absolutePath());
    checkSettingsKept();
}

QCoro::Task<> MainScreenState::loadFile(QString path) {
    if (!present_)
        co_return;
    QPointer<MainScreenState> self(this);
    const std::uint64_t load = ++loadsBegun_;
    const QFileInfo info(path);
    // Shown and proposed for exports; the path keeps the name's own bytes for the reading.
    const QString name = displayName(info.fileName());
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Loading %1…").arg(name);
    });
    // Named future: g++ 12 may destroy temporaries of a co_await expression twice.
    QFuture<Result<QByteArray>> reading = QtConcurrent::run(readImageFile, path);
    Result<QByteArray> bytes = co_await reading;
    if (!self || !present_ || load != loadsBegun_)
        co_return;
    if (!bytes) {
        setState([](StudioFields& f) { f.busy = false; });
        showMessage(QStringLiteral("Could not open the image: %1").arg(bytes.error()));
        co_return;
    }
    const ImageRef before = f_.sourceImage;
    f_.selectedExample.reset();
    QCoro::Task<> decoding = loadBytes(std::move(*bytes), name);
    co_await decoding;
    if (self && present_ && f_.sourceImage != before && f_.imageName == name)
        rememberOpenedFile(info.absoluteFilePath());
}

void MainScreenState::rememberOpenedFile(const QString& path) {
    platform_.history->setRecentFiles(withRecentFile(platform_.history->recentFiles(), path));
    rememberFolderOf(FolderKind::Open, path); // says it when the store cannot be written
}

QCoro::Task<> MainScreenState::openTransfer(Transfer transfer, QString imageName) {
    if (!present_)
        co_return;
    if (!transfer.notice.isEmpty())
        showMessage(transfer.notice);
    switch (transfer.kind) {
    case Transfer::Kind::Nothing:
        co_return;
    case Transfer::Kind::File: {
        QCoro::Task<> loading = loadFile(transfer.path);
        co_await loading;
        co_return;
    }
    case Transfer::Kind::Image: {
        QPointer<MainScreenState> self(this);
        const std::uint64_t load = ++loadsBegun_;
        setState([&](StudioFields& f) {
            f.busy = true;
            f.busyMessage = QStringLiteral("Loading %1…").arg(imageName);
        });
        QFuture<QByteArray> encoding =
            QtConcurrent::run([image = std::move(transfer.image)] { return pngOf(image); });
        transfer.bytes = co_await encoding;
        if (!self || !present_ || load != loadsBegun_)
            co_return;
        break;
    }
    case Transfer::Kind::Bytes:
        break;
    }
    f_.selectedExample.reset();
    QCoro::Task<> decoding = loadBytes(std::move(transfer.bytes), imageName);
    co_await decoding;
}

void MainScreenState::openAtStart(const QString& path) {
    if (f_.shadersReady())
        loadFile(path);
    else
        startFile_ = path;
}

QStringList MainScreenState::recentFiles() {
    const QStringList stored = platform_.history->recentFiles();
    const QStringList existing = existingFiles(stored);
    if (existing != stored) {
        platform_.history->setRecentFiles(existing);
        checkSettingsKept();
    }
    return existing;
}

void MainScreenState::clearRecentFiles() {
    platform_.history->setRecentFiles({});
    checkSettingsKept();
}

} // namespace veltrane
