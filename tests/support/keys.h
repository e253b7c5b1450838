#pragma once
// Keys pressed on the window as its user presses them. Window shortcuts fire only in the active
// window, and suites that run side by side on one X server take the focus from each other, so the
// window is made the application's active one right before the press.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace veltrane::test {

inline void pressOn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
    QTest::keyClick(window, key, modifiers);
}

} // namespace veltrane::test
