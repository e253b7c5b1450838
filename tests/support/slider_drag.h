#pragma once
// A slider moved as a hand moves it: pressed on its groove, dragged in steps, released.
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace veltrane::test {

// The point `t` of the way along a sidebar slider's groove (0 at its left end, 1 at its right).
inline QPoint sliderPoint(const QWidget* slider, double t) {
    return QPoint(int(16 + t * (slider->width() - 32)), slider->height() / 2);
}

// Presses the slider at `from`, moves through eight steps to `to` and releases there.
inline void dragSlider(QWidget* slider, double from, double to) {
    QTest::mousePress(slider, Qt::LeftButton, {}, sliderPoint(slider, from));
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(slider, sliderPoint(slider, from + (to - from) * i / 8));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, sliderPoint(slider, to));
}

} // namespace veltrane::test
