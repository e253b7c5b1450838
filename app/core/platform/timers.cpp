#include "platform/timers.h"

#include <QCoreApplication>
#include <QTimer>

namespace veltrane {
namespace {

// The Qt timer is not owned by the handle: a callback that re-arms (and so destroys) its own
// handle must not delete the QTimer that is emitting. A shared flag carries cancellation instead.
class QtOneShot final : public OneShotTimer {
public:
    QtOneShot(int ms, std::function<void()> fire)
        : live_(std::make_shared<bool>(true)) {
        QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(),
                           [live = live_, fire = std::move(fire)] {
                               if (!*live)
                                   return;
                               *live = false;
                               fire();
                           });
    }
    ~QtOneShot() override { cancel(); }
    void cancel() override { *live_ = false; }
    bool pending() const override { return *live_; }

private:
    std::shared_ptr<bool> live_;
};

class QtTimerService final : public TimerService {
public:
    std::unique_ptr<OneShotTimer> start(int ms, std::function<void()> fire) override {
        return std::make_unique<QtOneShot>(ms, std::move(fire));
    }
};

} // namespace

std::unique_ptr<TimerService> makeQtTimerService() {
    return std::make_unique<QtTimerService>();
}

} // namespace veltrane
