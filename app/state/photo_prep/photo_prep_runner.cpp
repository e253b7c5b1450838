// The photo prep runner: debounced runs of the filter whose grey result becomes the height image.
#include "main_screen_state.h"
#include "messages.h"
#include "photo_prep/photo_prep.h"
#include "wait_guard.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace veltrane {
namespace {
constexpr int kPhotoPrepDebounceMs = 260;
} // namespace

void MainScreenState::schedulePhotoPrep(bool immediate) {
    if (photoPrepTimer_)
        photoPrepTimer_->cancel();
    if (immediate) {
        runPhotoPrep();
        return;
    }
    photoPrepTimer_ = platform_.timers->start(kPhotoPrepDebounceMs, [this] { runPhotoPrep(); });
}

QCoro::Task<> MainScreenState::runPhotoPrep() {
    const int generation = ++photoPrepGeneration_;
    const ImageRef source = f_.sourceImage;
    if (!source)
        co_return;
    if (!f_.photoPrep.enabled) {
        if (!present_)
            co_return;
        setState([&](StudioFields& f) {
            if (f.heightImage && f.heightImage != source)
                disposeImageLater(f.heightImage);
            f.heightImage = source;
            f.normalsStale = true;
            f.busy = false;
        });
        scheduleNormalPreview(/*immediate=*/true);
        co_return;
    }

    setState([](StudioFields& f) {
        f.busy = true;
        f.busyMessage = QStringLiteral("Applying photo prep…");
    });
    const PhotoPrepOptions options = photoPrepOptionsFrom(f_);
    auto filter = platform_.photoPrep ? platform_.photoPrep
                                      : [](const ImageRef& image, const PhotoPrepOptions& o) {
                                            return applyPhotoPrep(image, o);
                                        };
    const WaitGuard guard(this);
    // On the thread pool, so the window stays live while the filter works. Named future: g++ 12
    // may destroy temporaries of a co_await expression twice.
    QFuture<Result<ImageRef>> filtering = QtConcurrent::run([filter, source, options] {
        try {
            return Result<ImageRef>(filter(source, options));
        } catch (const std::bad_alloc&) {
            return Result<ImageRef>(Error{messages::notEnoughMemory()});
        } catch (const std::exception& e) {
            return Result<ImageRef>(Error{QString::fromLocal8Bit(e.what())});
        }
    });
    Result<ImageRef> result = co_await filtering;
    // Stale: the screen went, a newer run started, or a new image was installed meanwhile (its
    // load advanced nothing here, so the source it started from tells). Never shown, so the
    // result goes at once; busy belongs to whoever made this run stale.
    if (!guard.present() || generation != photoPrepGeneration_ || f_.sourceImage != source)
        co_return;
    if (!result || !*result) {
        setState([](StudioFields& f) { f.busy = false; });
        showMessage(messages::photoPrepFailed(result ? QStringLiteral("the filter gave no image")
                                                     : result.error()));
        co_return;
    }
    ImageRef prepared = std::move(*result);
    setState([&](StudioFields& f) {
        if (f.heightImage && f.heightImage != source)
            disposeImageLater(f.heightImage);
        f.heightImage = std::move(prepared);
        f.normalsStale = true;
        f.busy = false;
    });
    scheduleNormalPreview(/*immediate=*/true);
}

} // namespace veltrane
