// Map export: the normal or height map at the height image's full size, as a PNG file placed
// through the save dialog.
#include "main_screen_state.h"
#include "map_export.h"
#include "messages.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"
#include "wait_guard.h"

#include <QCoroFuture>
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

// 8 bits on the thread pool; the encoder keeps an opaque normal map as RGB and the grey height
// map as grey.
QCoro::Task<Result<QByteArray>> encodeOffThread(ImageRef image, MapKind kind) {
    // Named futures: g++ 12 destroys temporaries of a co_await expression twice.
    QFuture<Result<QByteArray>> encoding =
        QtConcurrent::run([image = std::move(image), kind] { return encodeMap(image, 8, kind); });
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

QCoro::Task<> MainScreenState::exportMap(bool normal) {
    if (!f_.heightImage) {
        showMessage(QStringLiteral("Load an image first."));
        co_return;
    }
    const MapKind kind = normal ? MapKind::Normal : MapKind::Height;
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Rendering %1 map…").arg(mapKindWord(kind));
    });
    const WaitGuard guard(this);
    const QString file = proposedMapFile(f_.imageName, kind);
    Outcome outcome;
    try {
        QCoro::Task<Outcome> steps = exportSteps(kind, file);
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

// Render, encode, ask where, write; each wait is followed by the guard's check.
QCoro::Task<MainScreenState::ExportOutcome> MainScreenState::exportSteps(MapKind kind,
                                                                         QString file) {
    const WaitGuard guard(this);
    const ImageRef input = f_.heightImage;
    const ProgramRef program = kind == MapKind::Normal ? f_.normalProgram : f_.displacementProgram;
    if (!program)
        co_return failed(QStringLiteral("the %1 program is not loaded").arg(mapKindWord(kind)));

    // A fresh instance: the live views' instances keep their own uniforms.
    ShaderInstance instance(program);
    // Settings are read when the render runs; later changes do not reach the file.
    const Configure configure = [this, input, kind](ShaderInstance& s, QSizeF sz) {
        applyMapUniforms(s, kind, f_, input, sz);
    };
    QCoro::Task<Result<ImageRef>> rendering =
        renderShader(instance, QSizeF(input->width(), input->height()), configure);
    Result<ImageRef> rendered = co_await rendering;
    if (!guard.present())
        co_return ended(Outcome::Gone); // the rendered image goes with this frame
    if (!rendered)
        co_return failed(rendered.error());

    QCoro::Task<Result<QByteArray>> encoding = encodeOffThread(std::move(*rendered), kind);
    Result<QByteArray> encoded = co_await encoding; // only the bytes are kept from here on
    if (!guard.present())
        co_return ended(Outcome::Gone);
    if (!encoded || encoded->isEmpty()) {
        if (!encoded)
            qWarning().noquote() << QStringLiteral("PNG encoder: %1").arg(encoded.error());
        co_return failed(messages::encodingFailed());
    }

    if (!platform_.dialogs)
        co_return failed(QStringLiteral("no file dialog is available"));
    QCoro::Task<Result<std::optional<QString>>> asking = platform_.dialogs->saveFile(
        QStringLiteral("Save %1").arg(file), file, QStringLiteral("png"));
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
    co_return Outcome{Outcome::Saved, path};
}

} // namespace veltrane
