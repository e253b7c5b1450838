// Map export: the normal, height, occlusion, curvature, roughness or ORM map at the height
// image's full size, as a PNG file placed through the save dialog.
#include "export/map_export.h"
#include "export/export_job.h"
#include "file_dialogs.h"
#include "main_screen_state.h"
#include "messages.h"
#include "platform/files/file_writer.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

// How an export ended. Gone: the screen ended during a wait; nothing more is said or touched.
struct MainScreenState::ExportOutcome {
    enum Kind { Saved, Cancelled, Failed, Gone } kind = Failed;
    QString text; // Failed: the whole notice; Saved: the path written
};

namespace {

using Outcome = MainScreenState::ExportOutcome;

// A failure of the export's own steps; a failed write names its path instead.
Outcome failed(const QString& reason) {
    return {Outcome::Failed, messages::exportFailed(reason)};
}
Outcome ended(Outcome::Kind kind) {
    return {kind, {}};
}

// On the thread pool; the encoder keeps an opaque normal map as RGB and the grey height map as
// grey, and finds the layout of the others.
QCoro::Task<Result<QByteArray>> encodeOffThread(ImageRef image, int bits,
                                                std::optional<MapKind> kind) {
    // Named futures: g++ 12 destroys temporaries of a co_await expression twice.
    QFuture<Result<QByteArray>> encoding = QtConcurrent::run(
        [image = std::move(image), bits, kind] { return encodeMap(image, bits, kind); });
    co_return co_await encoding;
}

// Through a temporary file beside the target: a failed write leaves any existing file as it was
// instead of half-overwritten.
QCoro::Task<Result<bool>> writeOffThread(QString path, QByteArray bytes) {
    QFuture<Result<bool>> writing = QtConcurrent::run(
        [path, bytes = std::move(bytes)] { return writeFileAtomically(path, bytes); });
    co_return co_await writing;
}

} // namespace

QString MainScreenState::baseName() const {
    return exportBaseName(f_.imageName);
}

MainScreenState::ExportJob MainScreenState::mapJob(MapKind kind) {
    return {mapKindWord(kind),
            proposedMapFile(f_.imageName, kind),
            kind == MapKind::Normal ? f_.normalProgram : f_.displacementProgram,
            kind,
            std::nullopt,
            [this, kind](ShaderInstance& s, QSizeF size, const ImageRef& input) {
                applyMapUniforms(s, kind, f_, input, size);
            }};
}

MainScreenState::ExportJob MainScreenState::surfaceMapJob(SurfaceMap map) {
    return {surfaceMapTitle(map),
            proposedSurfaceMapFile(f_.imageName, map),
            f_.surfacePrograms[std::size_t(map)],
            std::nullopt,
            heightInput(f_).channel,
            [this, map](ShaderInstance& s, QSizeF size, const ImageRef& plane) {
                applySurfaceMapUniforms(s, map, f_.maps, heightInput(f_).seamless, plane, size);
            }};
}

QCoro::Task<> MainScreenState::exportMap(bool normal) {
    QCoro::Task<> running = runExport(mapJob(normal ? MapKind::Normal : MapKind::Height));
    co_await running;
}

QCoro::Task<> MainScreenState::exportSurfaceMap(SurfaceMap map) {
    const WaitGuard guard(this);
    QCoro::Task<> programs = surfaceProgramsLoaded();
    co_await programs;
    if (!guard.present())
        co_return;
    QCoro::Task<> running = runExport(surfaceMapJob(map));
    co_await running;
}

QCoro::Task<> MainScreenState::runExport(ExportJob job) {
    if (!f_.heightImage) {
        showMessage(QStringLiteral("Load an image first."));
        co_return;
    }
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Rendering %1 map…").arg(job.word);
    });
    const WaitGuard guard(this);
    Outcome outcome;
    try {
        QCoro::Task<Outcome> steps = exportSteps(std::move(job));
        outcome = co_await steps;
    } catch (const std::exception& e) {
        // A service that throws instead of returning its error still ends the export cleanly.
        outcome = failed(QString::fromUtf8(e.what()));
    }
    if (outcome.kind == Outcome::Gone || !guard.present())
        co_return;
    if (outcome.kind == Outcome::Failed || outcome.kind == Outcome::Saved)
        showMessage(outcome.kind == Outcome::Saved ? messages::saved(outcome.text) : outcome.text);
    setState([](StudioFields& f) { f.busy = false; });
}

QCoro::Task<ImageRef> MainScreenState::exportInput(const ExportJob& job, ImageRef plane) {
    if (!job.planeChannel) {
        ImageRef image = f_.heightImage; // a copy: g++ 12 may move from what co_return is given
        co_return image;
    }
    if (plane)
        co_return plane;
    // A full-size pass over the image: on the thread pool, not the interface thread.
    QFuture<ImageRef> picking =
        QtConcurrent::run([input = f_.heightImage, channel = *job.planeChannel] {
            return heightPlane(input, channel);
        });
    co_return co_await picking;
}

QCoro::Task<Result<QByteArray>> MainScreenState::renderAndEncode(ExportJob job, ImageRef input) {
    const WaitGuard guard(this);
    if (!job.program)
        co_return Error{QStringLiteral("the %1 program is not loaded").arg(job.word)};
    if (!input)
        co_return Error{messages::notEnoughMemory()};
    // A fresh instance: the live views' instances keep their own uniforms.
    ShaderInstance instance(job.program);
    // Settings are read when the render runs; later changes do not reach the file.
    const Configure configure = [fill = job.fill, input](ShaderInstance& s, QSizeF sz) {
        fill(s, sz, input);
    };
    // Every map at the switch's bits, as the command line's --bits makes them.
    const int bits = f_.export16Bit ? 16 : 8;
    QCoro::Task<Result<ImageRef>> rendering =
        renderShader(instance, QSizeF(input->width(), input->height()), configure,
                     bits == 16 ? RenderFormat::Rgba16 : RenderFormat::Rgba8);
    Result<ImageRef> rendered = co_await rendering;
    if (!guard.present() || !rendered)
        co_return rendered ? Result<QByteArray>(QByteArray()) : Error{rendered.error()};

    QCoro::Task<Result<QByteArray>> encoding =
        encodeOffThread(std::move(*rendered), bits, job.kind);
    Result<QByteArray> encoded = co_await encoding; // only the bytes are kept from here on
    if (guard.present() && (!encoded || encoded->isEmpty())) {
        if (!encoded)
            qWarning().noquote() << QStringLiteral("PNG encoder: %1").arg(encoded.error());
        co_return Error{messages::encodingFailed()};
    }
    co_return encoded;
}

// Render, encode, ask where, write; each wait is followed by the guard's check.
QCoro::Task<MainScreenState::ExportOutcome> MainScreenState::exportSteps(ExportJob job) {
    const WaitGuard guard(this);
    QCoro::Task<ImageRef> picking = exportInput(job, nullptr);
    ImageRef input = co_await picking;
    if (!guard.present())
        co_return ended(Outcome::Gone);
    QCoro::Task<Result<QByteArray>> making = renderAndEncode(job, std::move(input));
    Result<QByteArray> encoded = co_await making;
    if (!guard.present())
        co_return ended(Outcome::Gone);
    if (!encoded)
        co_return failed(encoded.error());

    if (!platform_.dialogs)
        co_return failed(QStringLiteral("no file dialog is available"));
    // The dialog starts in the folder of the last export.
    const QString folder = lastFolder(FolderKind::Save);
    QCoro::Task<Result<std::optional<QString>>> asking = platform_.dialogs->saveFile(
        QStringLiteral("Save %1").arg(job.file),
        folder.isEmpty() ? job.file : QDir(folder).filePath(job.file), QStringLiteral("png"));
    Result<std::optional<QString>> chosen = co_await asking;
    if (!guard.present())
        co_return ended(Outcome::Gone);
    if (!chosen)
        co_return failed(chosen.error());
    if (!*chosen)
        co_return ended(Outcome::Cancelled); // nothing written, nothing said

    const QString path = **chosen;
    QCoro::Task<Result<bool>> writing = writeOffThread(path, std::move(*encoded));
    Result<bool> written = co_await writing;
    if (!guard.present())
        co_return ended(Outcome::Gone);
    if (!written)
        co_return Outcome{Outcome::Failed, messages::saveFailed(path, written.error())};
    // Only a folder that took the file is where the next save starts.
    rememberFolderOf(FolderKind::Save, path);
    co_return Outcome{Outcome::Saved, path};
}

} // namespace veltrane
