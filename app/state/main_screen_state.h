#pragma once
// The studio state: every setting, image and work status of the one screen, and every operation
// that is not drawing. Widgets read it and call its operations; it never includes a widget header.
#include "examples.h"
#include "export/map_export.h"
#include "platform.h"
#include "platform/files/file_history.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/gl/shader_instance.h"
#include "platform/images/image.h"
#include "remembered_work.h"
#include "settings/settings_table.h"
#include "settings_history.h"
#include "studio_fields.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace veltrane {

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
    void selectTab(Tab tab);
    // The map of the Maps view.
    void showSurfaceMap(SurfaceMap map);
    // Loads a texture or photo example; a reference normal map opens in the viewer instead.
    void openExample(const ExampleAsset& example);

    // Loading. Each catches its own failures and reports them as notices.
    QCoro::Task<> loadShaders();
    // Waits for the surface maps' programs, asking for them at once if they are still to come.
    QCoro::Task<> surfaceProgramsLoaded();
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

    // Settings. Each change runs the work it makes stale (its row's follow-up).
    void applyPreset(const QString& name);
    void applyPhotoPreset(const QString& name);
    void applyMapsPreset(const QString& name);
    void setSetting(const NumberSetting& row, double value);
    void setSetting(const SwitchSetting& row, bool on);
    // `value` one of the row's options' values.
    void setSetting(const ChoiceSetting& row, int value);
    // The sidebar's until its choices are built from the choice rows.
    void setHeightSource(Channel channel);
    void setKernel(Kernel kernel);
    void changeSettings(FollowUp followUp, const std::function<void(Settings&)>& change);
    void runFollowUp(FollowUp followUp);
    // The follow-up of every generator setting: photo prep when it is on, else the preview.
    void onGeneratorChanged();

    // Remembered work (state_remembered.cpp). Changes are written a moment after they settle
    // and when the screen ends.
    void saveRemembered();
    // Every setting and the examples' folds back to their defaults, in the store too; the tab,
    // the shown map, the recent files and folders stay. Undoable like any settings change.
    void resetSettings();

    // Undo and redo of setting changes. Every change between begin and end of a gesture (one
    // slider drag) is one step. Each restores the settings values and reruns the work they make
    // stale; images, tabs and the light's position stay as they are.
    void undoSettings();
    void redoSettings();
    void beginSettingsGesture() { history_.beginGesture(); }
    void endSettingsGesture() { history_.endGesture(); }
    const SettingsHistory& history() const { return history_; }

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
    // The same for the occlusion, curvature, roughness or ORM map, made from the height plane of
    // the channel the normal map reads.
    QCoro::Task<> exportSurfaceMap(SurfaceMap map);
    // Every map of the set into one folder the user chooses, under the proposed names; one
    // question first when any of those files exists there.
    QCoro::Task<> exportAllMaps();
    struct ExportOutcome;
    struct ExportJob;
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
    ExportJob mapJob(MapKind kind);
    ExportJob surfaceMapJob(SurfaceMap map);
    QCoro::Task<> runExport(ExportJob job);
    // What the job's program reads: the height image, or its height plane (`plane` when given,
    // else picked on the thread pool; nothing when memory runs out).
    QCoro::Task<ImageRef> exportInput(const ExportJob& job, ImageRef plane);
    // The job's map rendered at full size and encoded at the bits the export switch says (the
    // normal and height maps; the others at 8). After the screen went, the
    // result means nothing; the caller checks.
    QCoro::Task<Result<QByteArray>> renderAndEncode(ExportJob job, ImageRef input);
    // Starts picking the height plane when the Maps view shows, or the material view with its
    // surface maps, and the plane is not current.
    void refreshHeightPlane();
    // Loads `keys` into `out` in order, one a turn of the event loop; the first failure's text,
    // or empty.
    QCoro::Task<QString> loadPrograms(std::span<const char* const> keys, std::span<ProgramRef> out);
    // The surface maps' programs: loaded once the first image has been shown a moment, or at
    // once when hurried (a view or an export wants them).
    void waitForSurfacePrograms();
    void hurrySurfacePrograms();
    QCoro::Task<> loadSurfacePrograms();
    bool surfaceProgramsPending_ = false;
    QTimer* surfaceProgramsTimer_ = nullptr;
    QCoro::Task<> pickHeightPlane(ImageRef image, Channel channel);
    bool pickingPlane_ = false;
    // What an ORM preview is made from: the plane and the settings that reach its red and green.
    struct OrmSource {
        std::uint64_t plane = 0;
        AoSettings ao;
        RoughnessSettings roughness;
        bool seamless = false;
        bool operator==(const OrmSource&) const = default;
    };
    // Starts rendering the ORM preview when the material view shades with the surface maps and
    // none has been asked for from the current plane and settings. Each source is rendered once:
    // a failed render is not retried until the plane or a setting changes.
    void refreshOrmPreview();
    QCoro::Task<> rebuildOrmPreview(OrmSource source);
    std::optional<OrmSource> ormRequested_;
    int ormPreviewGeneration_ = 0;
    QCoro::Task<ExportOutcome> exportSteps(ExportJob job);
    void restoreSettings(const Settings& settings);
    void restoreRemembered();
    QTimer* saveTimer_ = nullptr;
    RememberedWork saved_; // what the store holds

    // Where a dialog of this kind starts, and where the next one will after `path` was used.
    QString lastFolder(FolderKind kind) const;
    void rememberFolderOf(FolderKind kind, const QString& path);
    // A file that loaded: the first recent file, its folder the open dialog's next start.
    void rememberOpenedFile(const QString& path);
    // After a write to the settings store: the first one that did not reach its file is said,
    // once a run; later ones would only repeat it.
    void checkSettingsKept();
    bool settingsLossSaid_ = false;

    Platform platform_;
    // Counts the loads begun: a load whose file or decode comes in after a newer one began is
    // dropped, whatever the order in which they finish.
    std::uint64_t loadsBegun_ = 0;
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

    SettingsHistory history_;

    // Images waiting for the next presented frame.
    std::vector<ImageRef> disposeQueue_;
};

} // namespace veltrane
