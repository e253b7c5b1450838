#pragma once
// Answers the next modal dialog of a type while the code under test waits in its exec(): the
// real dialogs, driven as a user drives them.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

namespace veltrane::test {

// Polls until a modal T is up (at most `timeoutMs`), then hands it to `answer`. `*seen` becomes
// true once it was answered.
template <typename T>
void whenModal(std::function<void(T*)> answer, bool* seen, int timeoutMs = 15000) {
    *seen = false;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer = std::move(answer), seen, clock, poll, timeoutMs] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (dialog->isVisible()) {
                *seen = true;
                answer(dialog);
                *poll = nullptr; // breaks the cycle
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace veltrane::test
