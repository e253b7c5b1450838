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

// The real one, on QTimer and the GUI event loop.
std::unique_ptr<TimerService> makeQtTimerService();

} // namespace veltrane
