// Files that come in other than through the open dialog: a path (the command line, the recent
// files), a drop, the clipboard. All end in the one decoding path; files from disk are
// remembered.
#include "file_dialogs.h"
#include "file_transfer.h"
#include "loading/loader.h"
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

QCoro::Task<> Loader::loadFile(QString path) {
    if (!state_.present())
        co_return;
    QPointer<MainScreenState> self(&state_);
    const std::uint64_t load = ++loadsBegun_;
    const QFileInfo info(path);
    // Shown and proposed for exports; the path keeps the name's own bytes for the reading.
    const QString name = displayName(info.fileName());
    state_.setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Loading %1…").arg(name);
    });
    // Named future: g++ 12 may destroy temporaries of a co_await expression twice.
    QFuture<Result<QByteArray>> reading = QtConcurrent::run(readImageFile, path);
    Result<QByteArray> bytes = co_await reading;
    if (!self || !state_.present() || load != loadsBegun_)
        co_return;
    if (!bytes) {
        state_.setState([](StudioFields& f) { f.busy = false; });
        state_.showMessage(QStringLiteral("Could not open the image: %1").arg(bytes.error()));
        co_return;
    }
    const ImageRef before = state_.fields().sourceImage;
    state_.f_.selectedExample.reset();
    QCoro::Task<> decoding = loadBytes(std::move(*bytes), name);
    co_await decoding;
    if (self && state_.present() && state_.fields().sourceImage != before &&
        state_.fields().imageName == name)
        state_.rememberOpenedFile(info.absoluteFilePath());
}

QCoro::Task<> Loader::openTransfer(Transfer transfer, QString imageName) {
    if (!state_.present())
        co_return;
    if (!transfer.notice.isEmpty())
        state_.showMessage(transfer.notice);
    switch (transfer.kind) {
    case Transfer::Kind::Nothing:
        co_return;
    case Transfer::Kind::File: {
        QCoro::Task<> loading = loadFile(transfer.path);
        co_await loading;
        co_return;
    }
    case Transfer::Kind::Image: {
        QPointer<MainScreenState> self(&state_);
        const std::uint64_t load = ++loadsBegun_;
        state_.setState([&](StudioFields& f) {
            f.busy = true;
            f.busyMessage = QStringLiteral("Loading %1…").arg(imageName);
        });
        QFuture<QByteArray> encoding =
            QtConcurrent::run([image = std::move(transfer.image)] { return pngOf(image); });
        transfer.bytes = co_await encoding;
        if (!self || !state_.present() || load != loadsBegun_)
            co_return;
        break;
    }
    case Transfer::Kind::Bytes:
        break;
    }
    state_.f_.selectedExample.reset();
    QCoro::Task<> decoding = loadBytes(std::move(transfer.bytes), imageName);
    co_await decoding;
}

void Loader::openAtStart(const QString& path) {
    if (state_.fields().shadersReady())
        loadFile(path);
    else
        startFile_ = path;
}

QStringList Loader::recentFiles() {
    const QStringList stored = state_.platform().history->recentFiles();
    const QStringList existing = existingFiles(stored);
    if (existing != stored) {
        state_.platform().history->setRecentFiles(existing);
        state_.checkSettingsKept();
    }
    return existing;
}

void Loader::clearRecentFiles() {
    state_.platform().history->setRecentFiles({});
    state_.checkSettingsKept();
}

} // namespace veltrane
