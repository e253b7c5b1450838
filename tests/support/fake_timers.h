#pragma once
// A test clock: timers fire only when the test advances time, in deadline order.
#include "platform/timers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace veltrane::test {

class FakeTimerService final : public TimerService {
public:
    struct Entry {
        long long deadline;
        long long order;
        std::function<void()> fire;
        std::shared_ptr<bool> live;
    };

    class Handle final : public OneShotTimer {
    public:
        explicit Handle(std::shared_ptr<bool> live)
            : live_(std::move(live)) {}
        ~Handle() override { *live_ = false; }
        void cancel() override { *live_ = false; }
        bool pending() const override { return *live_; }

    private:
        std::shared_ptr<bool> live_;
    };

    std::unique_ptr<OneShotTimer> start(int ms, std::function<void()> fire) override {
        auto live = std::make_shared<bool>(true);
        entries_.push_back({now_ + ms, order_++, std::move(fire), live});
        ++started_;
        return std::make_unique<Handle>(live);
    }

    // Moves the clock forward, firing every live timer whose deadline is reached.
    void advance(long long ms) {
        const long long until = now_ + ms;
        for (;;) {
            auto it = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
                return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
            });
            if (it == entries_.end() || it->deadline > until)
                break;
            Entry e = std::move(*it);
            entries_.erase(it);
            now_ = e.deadline;
            if (*e.live) {
                *e.live = false;
                ++fired_;
                e.fire();
            }
        }
        now_ = until;
    }

    long long now() const { return now_; }
    int started() const { return started_; }
    int fired() const { return fired_; }
    int pendingCount() const {
        return static_cast<int>(
            std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return *e.live; }));
    }

private:
    std::vector<Entry> entries_;
    long long now_ = 0;
    long long order_ = 0;
    int started_ = 0;
    int fired_ = 0;
};

} // namespace veltrane::test
