#pragma once
// The check every waiting operation of the state makes after each co_await: the window may have
// closed meanwhile, destroying the state, or the screen may have ended. A coroutine that finds
// either returns at once and touches nothing.
#include <QObject>
#include <QPointer>

namespace veltrane {

template <typename State> class WaitGuard {
public:
    explicit WaitGuard(State* state)
        : state_(state) {}
    // The state object still exists.
    bool alive() const { return !state_.isNull(); }
    // The state exists and its screen is still present: the operation may go on.
    bool present() const { return state_ && state_->present(); }

private:
    QPointer<State> state_;
};

} // namespace veltrane
