// Bringing programs and images into the studio: the fragment programs at start-up, examples
// from the asset bundle, files from the open dialog, all through one decoding path.
#include "file_dialogs.h"
#include "main_screen_state.h"
#include "messages.h"
#include "platform/asset_bundle.h"
#include "platform/images/image_codec.h"
#include "platform/images/image_header.h"
#include "programs/slot_fillers.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace veltrane {
namespace {

// The programs of the first views, loaded before anything is shown.
constexpr const char* kCorePrograms[] = {
    "shaders/normal_map.frag",
    "shaders/lighting_preview.frag",
    "shaders/material_preview.frag",
    "shaders/displacement_map.frag",
};

} // namespace

QCoro::Task<QString> MainScreenState::loadPrograms(std::span<const char* const> keys,
                                                   std::span<ProgramRef> out) {
    const WaitGuard guard(this);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString key = QString::fromUtf8(keys[i]);
        if (!platform_.assets || !platform_.gpu)
            co_return QStringLiteral("no %1 is available")
                .arg(platform_.gpu ? QStringLiteral("asset bundle")
                                   : QStringLiteral("OpenGL renderer"));
        Result<QByteArray> source = platform_.assets->read(key);
        if (!source)
            co_return source.error();
        Result<ProgramRef> program = platform_.gpu->loadProgram(key, *source, programLayout(key));
        if (!program)
            co_return QStringLiteral("%1: %2").arg(key, program.error());
        out[i] = *program;
        // One program a turn of the event loop: the window stays live while llvmpipe compiles.
        QCoro::Task<> yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await yielding;
        if (!guard.alive())
            co_return QString();
    }
    co_return QString();
}

QCoro::Task<> MainScreenState::loadShaders() {
    const WaitGuard guard(this);
    ProgramRef programs[std::size(kCorePrograms)];
    QCoro::Task<QString> loading = loadPrograms(kCorePrograms, programs);
    const QString error = co_await loading;
    if (!guard.alive())
        co_return;
    if (!error.isEmpty()) {
        qWarning().noquote() << messages::assetLoadError(error);
        if (guard.present())
            setState([](StudioFields& f) { f.busy = false; });
        co_return;
    }
    if (!present_)
        co_return;
    setState([&](StudioFields& f) {
        f.normalProgram = programs[0];
        f.displacementProgram = programs[3];
        f.normalShader = std::make_shared<ShaderInstance>(programs[0]);
        f.lightingShader = std::make_shared<ShaderInstance>(programs[1]);
        f.materialShader = std::make_shared<ShaderInstance>(programs[2]);
        f.displacementShader = std::make_shared<ShaderInstance>(programs[3]);
    });
    surfaceMaps_.startLoadingPrograms();
    // An image dropped, pasted or picked while the programs loaded is the user's choice.
    if (f_.busy || f_.sourceImage)
        co_return;
    if (startFile_) {
        QCoro::Task<> opening = loadFile(*std::exchange(startFile_, std::nullopt));
        co_await opening;
        co_return;
    }
    // Calls are made before co_await, never inside it: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    QCoro::Task<> loadingBrick =
        loadAsset(QString::fromUtf8(kBrickExample.path), QString::fromUtf8(kBrickExample.label));
    co_await loadingBrick;
}

QCoro::Task<> MainScreenState::loadAsset(QString path, QString name, bool photo) {
    const WaitGuard guard(this);
    f_.selectedExample = path;
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Loading %1…").arg(name);
    });
    // The bundle answers at once; give the interface one turn to show what is being loaded,
    // or the next state change would replace it before any rebuild saw it.
    QCoro::Task<> yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    if (!guard.present())
        co_return;
    Result<QByteArray> bytes =
        platform_.assets
            ? platform_.assets->read(path)
            : Result<QByteArray>(Error{QStringLiteral("no asset bundle is available")});
    if (!bytes) {
        showMessage(QStringLiteral("Could not load %1: %2").arg(name, bytes.error()));
        if (present_)
            setState([](StudioFields& f) { f.busy = false; });
        co_return;
    }
    QCoro::Task<> decoding = loadBytes(std::move(*bytes), name, photo);
    co_await decoding;
}

QCoro::Task<> MainScreenState::loadBytes(QByteArray bytes, QString name, bool photo) {
    if (!present_)
        co_return;
    const WaitGuard guard(this);
    const std::uint64_t load = ++loadsBegun_;
    setState([&](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Decoding %1…").arg(name);
    });
    // The header alone, so the Source line can say when the image was scaled down to fit.
    const QSize stored = headerImageSize(bytes);
    // Decoding runs on the thread pool; the window stays responsive. Named future: g++ 12 may
    // destroy temporaries of a co_await expression twice.
    QFuture<Result<ImageRef>> decoding =
        QtConcurrent::run([bytes = std::move(bytes), decode = platform_.decode] {
            return decode ? decode(bytes) : decodeImage(bytes);
        });
    // A small image may be decoded before the wait begins; one turn of the event loop lets the
    // interface show what is being decoded all the same.
    QCoro::Task<> yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await yielding;
    Result<ImageRef> decoded = co_await decoding;
    if (!guard.present())
        co_return; // the decoded image is released with this frame
    if (load != loadsBegun_)
        co_return; // the user has asked for another image since: that one decides
    if (!decoded) {
        setState([](StudioFields& f) { f.busy = false; });
        showMessage(messages::couldNotDecodeImage(decoded.error()));
        co_return;
    }
    ImageRef image = std::move(*decoded);
    disposeImageLater(std::move(f_.normalPreview));
    f_.normalPreview.reset();
    disposeImageLater(std::move(f_.ormPreview)); // of the old image: never shown over the new one
    f_.ormPreview.reset();
    if (f_.heightImage != f_.sourceImage)
        disposeImageLater(f_.heightImage);
    disposeImageLater(f_.sourceImage);
    setState([&](StudioFields& f) {
        f.sourceImage = image;
        f.heightImage = image;
        f.imageName = name;
        f.photoPrep.enabled = photo;
        f.originalSize = stored.isValid() && stored != image->size() ? stored : QSize();
        f.export16Bit = image->isDeep();
        f.normalsStale = true;
        f.busy = false;
        f.buildingNormals = false;
    });
    if (photo)
        schedulePhotoPrep(/*immediate=*/true);
    else
        scheduleNormalPreview(/*immediate=*/true);
}

QCoro::Task<> MainScreenState::pickImage() {
    if (!platform_.dialogs)
        co_return;
    const WaitGuard guard(this);
    QCoro::Task<Result<std::optional<PickedFile>>> asking =
        platform_.dialogs->openImage(lastFolder(FolderKind::Open));
    Result<std::optional<PickedFile>> picked = co_await asking;
    if (!guard.alive())
        co_return;
    if (!picked) {
        showMessage(messages::couldNotOpenImage(picked.error()));
        co_return;
    }
    if (!*picked)
        co_return; // cancelled: nothing changes, nothing is said
    f_.selectedExample.reset();
    PickedFile file = std::move(**picked);
    if (!file.path.isEmpty())
        rememberFolderOf(FolderKind::Open, file.path); // even if the file turns out unreadable
    const ImageRef before = f_.sourceImage;
    QCoro::Task<> decoding = loadBytes(std::move(file.bytes), file.fileName);
    co_await decoding;
    if (guard.present() && !file.path.isEmpty() && f_.sourceImage != before &&
        f_.imageName == file.fileName)
        rememberOpenedFile(file.path);
}

void MainScreenState::openExample(const ExampleAsset& example) {
    if (example.isReference) {
        Q_EMIT referenceRequested(example);
        return;
    }
    setState([&](StudioFields& f) { f.selectedExample = example.pathText(); });
    loadAsset(example.pathText(), example.labelText(), example.photo);
}

} // namespace veltrane
