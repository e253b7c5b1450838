// Map export: the normal or height map at the height image's full size, as a PNG file placed
// through the save dialog.
#include "main_screen_state.h"
#include "map_export.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"

#include <QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {
namespace {

// One export's own failure: the whole notice.
struct ExportError {
    QString text;
};

ExportError exportFailed(const QString& reason) {
    return ExportError{QStringLiteral("Export failed: %1").arg(reason)};
}

} // namespace

QString exportBaseName(const std::optional<QString>& imageName) {
    // \z rather than $: a name ending in a newline still has its extension removed.
    static const QRegularExpression extension(QStringLiteral("\\.[^.]+\\z"));
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]+"));
    QString name = imageName.value_or(QStringLiteral("texture"));
    name.remove(extension);
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("texture") : name;
}

QString MainScreenState::baseName() const {
    return exportBaseName(f_.imageName);
}

QCoro::Task<std::optional<Result<QByteArray>>> MainScreenState::encodeMap(bool normal) {
    using Encoded = std::optional<Result<QByteArray>>;
    const MapKind mapKind = normal ? MapKind::Normal : MapKind::Height;
    const QString kind = mapKindWord(mapKind);
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Rendering %1 map…").arg(kind);
    });
    QPointer<MainScreenState> self(this);
    const ImageRef input = f_.heightImage;
    const QSizeF size(input->width(), input->height());
    const ProgramRef program = normal ? f_.normalProgram : f_.displacementProgram;
    if (!program)
        co_return Encoded(Error{QStringLiteral("the %1 program is not loaded").arg(kind)});
    // The same bits and render format as the command line's --bits.
    const int bits = f_.export16Bit ? 16 : 8;
    // A fresh instance: the live views' instances keep their own uniforms.
    ShaderInstance instance(program);
    // Settings are read when the render runs; later changes do not reach the file.
    const Configure configure = [this, input, mapKind](ShaderInstance& s, QSizeF sz) {
        applyMapUniforms(s, mapKind, f_, input, sz);
    };
    // Named tasks and futures: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Result<ImageRef>> rendering = renderShader(
        instance, size, configure, bits == 16 ? RenderFormat::Rgba16 : RenderFormat::Rgba8);
    Result<ImageRef> rendered = co_await rendering;
    if (!self || !present_)
        co_return Encoded(); // the rendered image goes with this frame
    if (!rendered)
        co_return Encoded(Error{rendered.error()});

    // The encoder keeps an opaque normal map as RGB and the grey height map as grey.
    ImageRef image = std::move(*rendered);
    QFuture<Result<QByteArray>> encoding = QtConcurrent::run(
        [image, bits, mapKind] { return veltrane::encodeMap(image, bits, mapKind); });
    Result<QByteArray> encoded = co_await encoding;
    image.reset(); // only the bytes are needed from here on
    if (!self || !present_)
        co_return Encoded();
    if (!encoded || encoded->isEmpty()) {
        if (!encoded)
            qWarning().noquote() << QStringLiteral("PNG encoder: %1").arg(encoded.error());
        co_return Encoded(Error{QStringLiteral("Bad state: PNG encoding failed")});
    }
    co_return Encoded(std::move(*encoded));
}

QCoro::Task<> MainScreenState::exportMap(bool normal) {
    if (!f_.heightImage) {
        showMessage(QStringLiteral("Load an image first."));
        co_return;
    }
    const MapKind mapKind = normal ? MapKind::Normal : MapKind::Height;
    QPointer<MainScreenState> self(this);
    // The screen may end at any wait; then the export drops what it has and says nothing.
    const auto gone = [&] { return !self || !present_; };

    std::optional<ExportError> failure;
    std::optional<QString> saved; // the path written
    const QString file = proposedMapFile(f_.imageName, mapKind);
    try {
        do {
            QCoro::Task<std::optional<Result<QByteArray>>> making = encodeMap(normal);
            std::optional<Result<QByteArray>> encoded = co_await making;
            if (!encoded || gone())
                co_return;
            if (!*encoded) {
                failure = exportFailed(encoded->error());
                break;
            }

            if (!platform_.dialogs) {
                failure = exportFailed(QStringLiteral("no file dialog is available"));
                break;
            }
            // The dialog starts in the folder of the last export.
            const QString folder = lastFolder(FolderKind::Save);
            QCoro::Task<Result<std::optional<QString>>> asking = platform_.dialogs->saveFile(
                QStringLiteral("Save %1").arg(file),
                folder.isEmpty() ? file : QDir(folder).filePath(file), QStringLiteral("png"));
            Result<std::optional<QString>> chosen = co_await asking;
            if (gone())
                co_return;
            if (!chosen) {
                failure = exportFailed(chosen.error());
                break;
            }
            if (!*chosen)
                break; // cancelled: nothing written, nothing said
            rememberFolderOf(FolderKind::Save, **chosen);

            // Through a temporary file beside the target: a failed write leaves any existing file
            // as it was instead of half-overwritten.
            const QString path = **chosen;
            QByteArray bytes = std::move(**encoded);
            QFuture<Result<bool>> writing = QtConcurrent::run(
                [path, bytes = std::move(bytes)] { return writeFileAtomically(path, bytes); });
            Result<bool> written = co_await writing;
            if (gone())
                co_return;
            if (!written) {
                failure = ExportError{saveFailedMessage(path, written.error())};
                break;
            }
            saved = path;
        } while (false);
    } catch (const std::exception& e) {
        // A service that throws instead of returning its error still ends the export cleanly.
        failure = exportFailed(QString::fromUtf8(e.what()));
    }

    if (gone())
        co_return;
    if (failure)
        showMessage(failure->text);
    else if (saved)
        showMessage(savedMessage(*saved));
    setState([](StudioFields& f) { f.busy = false; });
}

} // namespace veltrane
