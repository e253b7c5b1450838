#pragma once
// The studio state: every setting, image and work status of the one screen, and every operation
// that is not drawing. Widgets read it and call its operations; it never includes a widget header.
#include "examples.h"
#include "platform/file_history.h"
#include "platform/gpu_renderer.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/shader_instance.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantAnimation>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {

// The fields the interface is rebuilt from, with their defaults.
struct StudioFields {
    // Programs and their instances: all six present or all absent.
    ProgramRef normalProgram;
    ProgramRef displacementProgram;
    ShaderRef normalShader;
    ShaderRef lightingShader;
    ShaderRef materialShader;
    ShaderRef displacementShader;

    // sourceImage and heightImage are both set or both absent; heightImage is sourceImage itself
    // or a photo prep result made from it.
    ImageRef sourceImage;
    ImageRef heightImage;
    ImageRef normalPreview; // at most 768 on its longer side; never the source or height image
    std::optional<QString> imageName;
    std::optional<QString> selectedExample;

    // Generator.
    double bumpStrength = 2.5; // 0.5 .. 10
    bool invertRed = false;
    bool invertGreen = false; // true: DirectX (Y-), false: OpenGL (Y+)
    int heightSource = 0;     // 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    double filterScale = 1;   // 1: 3x3, 2: 5x5, 3: 7x7
    bool seamless = false;

    // Photo prep.
    bool photoPrepEnabled = false;
    double detailRadius = 6;    // 1 .. 32, whole numbers
    double detailAmount = 0.8;  // 0 .. 1
    double smoothing = 0.1;     // 0 .. 1
    double photoContrast = 1.1; // 0.5 .. 3
    bool photoInvert = false;

    // Height view.
    double depthExponent = 1; // 0.2 .. 3
    double contrastBoost = 1; // 0.5 .. 2.5
    bool invertHeightMap = false;

    // Lighting.
    double shininess = 32;          // 8 .. 128
    double specularIntensity = 0.8; // 0 .. 2

    // Files in and out.
    QSize originalSize;       // the file's own size when it was scaled down at load, else empty
    bool export16Bit = false; // set at each load: on for sources with 16 bits per channel

    // The sidebar's two example grids (textures, photos) folded away, so the controls fit a
    // laptop screen. Kept for the session.
    std::array<bool, 2> examplesFolded{false, false};

    int activeTab = 0; // 0 normal, 1 material, 2 3D light, 3 height
    QPointF lightPosition{0.9, 0.0};
    bool autoRotateLight = true;

    // Work status.
    bool busy = false;
    bool buildingNormals = false;
    QString busyMessage = QStringLiteral("Loading…");
    bool normalsStale = true;

    // The channel the normal program reads: the photo prep output is grey, so luminance then.
    int normalChannel() const { return photoPrepEnabled ? 0 : heightSource; }
    bool shadersReady() const {
        return normalShader && lightingShader && materialShader && displacementShader;
    }
};

// The base of a proposed export file name: the image's name without its extension, every run of
// characters other than letters, digits, '_' and '-' made one '_'; "texture" when nothing is left.
QString exportBaseName(const std::optional<QString>& imageName);

struct Transfer;

class MainScreenState : public QObject {
    Q_OBJECT
public:
    explicit MainScreenState(Platform platform, QObject* parent = nullptr);
    ~MainScreenState() override;

    const StudioFields& fields() const { return f_; }
    const Platform& platform() const { return platform_; }

    // Applies a change and schedules one coalesced rebuild before the next frame.
    void setState(const std::function<void(StudioFields&)>& change);

    // Screen lifecycle: the start hook runs once before the first build, the end hook once when
    // the screen goes. Operations that wait check present() after each wait.
    void start();
    void end();
    bool present() const { return present_; }

    // Replaces the notice on screen at once with this message.
    void showMessage(const QString& message);

    // Called by the window after each presented frame: releases what disposeImageLater held.
    void framePresented();
    // Keeps the image alive until the next frame has been presented.
    void disposeImageLater(ImageRef image);
    int pendingDisposals() const;

    // Light animation (five-second repeating controller) and its tick listener: on the lit
    // tabs with auto-rotation on, the light circles at radius 0.9 once a period.
    QVariantAnimation* animController() const { return animController_.get(); }
    void onLightTick(double value);
    // A drag update at pos over a lit view of the given size aims the light and turns
    // auto-rotation off.
    void dragLight(QPointF pos, QSizeF size);

    // Stage and examples.
    void selectTab(int index);
    // Loads a texture or photo example; a reference normal map opens in the viewer instead.
    void openExample(const ExampleAsset& example);

    // Loading. Each catches its own failures and reports them as notices.
    QCoro::Task<> loadShaders();
    QCoro::Task<> loadAsset(QString path, QString name, bool photo = false);
    QCoro::Task<> loadBytes(QByteArray bytes, QString name, bool photo = false);
    QCoro::Task<> pickImage();

    // Files from disk, drops, the clipboard and the command line (state_files_in.cpp). Each
    // loaded file becomes the first recent file, its folder the open dialog's start.
    QCoro::Task<> loadFile(QString path);
    // Opens what a drop or paste brings; image data is named `imageName`.
    QCoro::Task<> openTransfer(Transfer transfer, QString imageName);
    // Opens this file once the programs are loaded, instead of the default example.
    void openAtStart(const QString& path);
    // Recent files that still exist, newest first; the vanished ones are forgotten.
    QStringList recentFiles();
    void clearRecentFiles();

    // Presets and the follow-up of every generator setting.
    void applyPreset(const QString& name);
    void applyPhotoPreset(const QString& name);
    void onGeneratorChanged();

    // Photo prep runner.
    void schedulePhotoPrep(bool immediate = false);
    QCoro::Task<> runPhotoPrep();

    // Normal preview pipeline.
    void scheduleNormalPreview(bool immediate = false);
    QCoro::Task<> rebuildNormalPreview();
    using Configure = std::function<void(ShaderInstance&, QSizeF)>;
    // Renders a shader offscreen at round(size) clamped to 1..2048; the caller owns the image.
    QCoro::Task<Result<ImageRef>> renderShader(ShaderInstance& shader, QSizeF size,
                                               const Configure& configure,
                                               RenderFormat format = RenderFormat::Rgba8);

    // Export. Renders the normal map (normal = true) or the height map at the height image's
    // full size, encodes it, asks where to save it and writes it; reports through notices only.
    QCoro::Task<> exportMap(bool normal);
    // Renders and writes both maps into a folder the user chooses, under the proposed names,
    // asking once before it replaces files there.
    QCoro::Task<> exportBoth();
    // The proposed file name's base: the image name without its extension, made file-safe.
    QString baseName() const;

    int normalPreviewGeneration() const { return normalPreviewGeneration_; }
    int photoPrepGeneration() const { return photoPrepGeneration_; }
    bool normalPreviewTimerPending() const {
        return normalPreviewTimer_ && normalPreviewTimer_->pending();
    }
    bool photoPrepTimerPending() const { return photoPrepTimer_ && photoPrepTimer_->pending(); }

Q_SIGNALS:
    void rebuildRequested();
    // Images wait for a frame: the window should present one soon.
    void frameWanted();
    void messageShown(const QString& message);
    void referenceRequested(const ExampleAsset& example);

private:
    // Renders and encodes the normal or height map at the height image's full size, at the bits
    // the export switch says. Nothing when the screen went during a wait.
    QCoro::Task<std::optional<Result<QByteArray>>> encodeMap(bool normal);
    // Where a dialog of this kind starts, and where the next one will after `path` was used.
    QString lastFolder(FolderKind kind) const;
    void rememberFolderOf(FolderKind kind, const QString& path);
    // A file that loaded: the first recent file, its folder the open dialog's next start.
    void rememberOpenedFile(const QString& path);

    Platform platform_;
    std::optional<QString> startFile_;
    StudioFields f_;
    bool present_ = false;
    bool started_ = false;
    bool rebuildScheduled_ = false;

    int photoPrepGeneration_ = 0;
    int normalPreviewGeneration_ = 0;
    std::unique_ptr<OneShotTimer> photoPrepTimer_;
    std::unique_ptr<OneShotTimer> normalPreviewTimer_;
    std::unique_ptr<QVariantAnimation> animController_;

    // Images waiting for the next presented frame.
    std::vector<ImageRef> disposeQueue_;
};

} // namespace veltrane
