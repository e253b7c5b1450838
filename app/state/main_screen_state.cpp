#include "main_screen_state.h"

#include <QTimer>

namespace veltrane {

MainScreenState::MainScreenState(Platform platform, QObject* parent)
    : QObject(parent)
    , platform_(std::move(platform)) {
    if (!platform_.timers)
        platform_.timers = makeQtTimerService();
    if (!platform_.history)
        platform_.history = makeMemoryFileHistory();
}

MainScreenState::~MainScreenState() {
    if (present_)
        end();
}

void MainScreenState::setState(const std::function<void(StudioFields&)>& change) {
    change(f_);
    if (saveTimer_ && !saveTimer_->isActive() && !(rememberedWorkOf(f_) == saved_))
        saveTimer_->start();
    if (rebuildScheduled_)
        return;
    rebuildScheduled_ = true;
    // Queued: any number of changes in one turn of the event loop give a single rebuild.
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        surfaceMaps_.refreshHeightPlane();
        Q_EMIT rebuildRequested();
    });
}

void MainScreenState::start() {
    if (started_)
        return;
    started_ = true;
    present_ = true;
    restoreRemembered();
    loadShaders(); // not waited for: it completes later on the event loop

    auto anim = std::make_unique<QVariantAnimation>();
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(5000);
    anim->setLoopCount(-1); // from 0 to 1, again from 0, never reversing
    connect(anim.get(), &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { onLightTick(v.toDouble()); });
    animController_ = std::move(anim);
    animController_->start();
}

void MainScreenState::end() {
    if (!present_)
        return;
    saveRemembered();
    present_ = false;
    if (animController_) {
        animController_->stop();
        animController_->disconnect(this);
        animController_.reset();
    }
    photoPrep_.stop();
    preview_.stop();
    // A shared source/height image is one object: dropping both holders releases it once.
    f_.sourceImage.reset();
    f_.heightImage.reset();
    f_.normalPreview.reset();
    f_.ormPreview.reset();
    disposeQueue_.clear();
}

void MainScreenState::showMessage(const QString& message) {
    if (!present_)
        return;
    Q_EMIT messageShown(message);
}

void MainScreenState::disposeImageLater(ImageRef image) {
    if (!image)
        return;
    disposeQueue_.push_back(std::move(image));
    Q_EMIT frameWanted();
}

int MainScreenState::pendingDisposals() const {
    return static_cast<int>(disposeQueue_.size());
}

void MainScreenState::framePresented() {
    disposeQueue_.clear();
}

} // namespace veltrane
