#pragma once
// One-shot, cancellable timers behind an interface, so tests can drive a clock instead of sleeping.
#include <functional>
#include <memory>

namespace veltrane {

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default; // destroying a pending timer cancels it
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    virtual std::unique_ptr<OneShotTimer> start(int milliseconds, std::function<void()> fire) = 0;
};

// A run wanted a moment after the last request: each request cancels the pending one, and an
// immediate request runs at once.
class Debounced {
public:
    Debounced(int milliseconds, std::function<void()> run)
        : milliseconds_(milliseconds)
        , run_(std::move(run)) {}
    void request(TimerService& timers, bool immediate) {
        if (timer_)
            timer_->cancel();
        if (immediate)
            run_();
        else
            timer_ = timers.start(milliseconds_, run_);
    }
    // A pending run never starts.
    void stop() { timer_.reset(); }
    bool pending() const { return timer_ && timer_->pending(); }

private:
    int milliseconds_;
    std::function<void()> run_;
    std::unique_ptr<OneShotTimer> timer_;
};

// The real one, on QTimer and the GUI event loop.
std::unique_ptr<TimerService> makeQtTimerService();

} // namespace veltrane
