// The views from the keyboard and what they leave to be seen: zoom and pan keys pressed on the
// focused widget, 1:1 for a small map, the "Tile 3×3" switch clear of every map, and the seams
// of the repeat left uncovered by its outline.
#include "stage/framed_canvas.h"
#include "stage/view_canvas.h"
#include "support/png_bytes.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QToolButton>
#include <cmath>

using namespace veltrane;

namespace {

QByteArray png(int w, int h) {
    return test::solidPng(w, h, QColor(90, 120, 150));
}

class ViewKeys : public test::StudioFixture {
protected:
    FramedCanvas* framed() const { return screen->framedCanvas(); }
    MapView view() const { return framed()->view(); }
    // A key pressed and released on whichever widget has the focus, as the keyboard does.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QApplication::setActiveWindow(screen.get());
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, k, modifiers);
        refresh();
    }
    void load(int w, int h) {
        QCoro::Task<> loading = screen->state().loadBytes(png(w, h), QStringLiteral("small"));
        ASSERT_TRUE(test::waitUntil([&] {
            return fields().heightImage && fields().heightImage->size() == QSize(w, h) &&
                   !fields().busy && !fields().buildingNormals;
        }));
        refresh();
    }
    QRect inWindow(QWidget* w) const { return QRect(w->mapTo(screen.get(), QPoint()), w->size()); }
    void activate() {
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
};

TEST_F(ViewKeys, PlusEqualsAndMinusZoomFromAControlThatHasNoUseForThem) {
    activate();
    StudioSlider* strength = slider(QStringLiteral("Bump strength"))->slider();
    strength->setFocus(Qt::TabFocusReason);
    const int value = strength->value();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom; // after the press, from the one before; the wheel's notch is 1.25
    } cases[] = {
        {Qt::Key_Plus, {}, 1.25},
        {Qt::Key_Equal, {}, 1.5625},
        {Qt::Key_Plus, Qt::ShiftModifier, 1.953125}, // + as Shift+= types it
        {Qt::Key_Plus, Qt::KeypadModifier, 2.44140625},
        {Qt::Key_Minus, {}, 1.953125},
        {Qt::Key_Minus, Qt::KeypadModifier, 1.5625},
    };
    for (const Case& c : cases) {
        key(c.key, c.modifiers);
        EXPECT_NEAR(view().zoom, c.zoom, 1e-9)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
    EXPECT_EQ(strength->value(), value); // the keys zoomed, they did not move the slider
    EXPECT_TRUE(strength->hasFocus());
    // Out as far as fit, no further.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Minus);
    EXPECT_TRUE(view().atFit());
}

TEST_F(ViewKeys, TabReachesTheViewWhoseArrowsPan) {
    activate();
    screen->tileToggle()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), framed());
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Plus);
    ASSERT_FALSE(view().atFit());
    struct Case {
        Qt::Key key;
        QPointF move; // of the view's centre: which way, in map units
    } cases[] = {{Qt::Key_Right, {1, 0}},
                 {Qt::Key_Left, {-1, 0}},
                 {Qt::Key_Down, {0, 1}},
                 {Qt::Key_Up, {0, -1}}};
    for (const Case& c : cases) {
        const MapView before = view();
        key(c.key);
        const QPointF moved = view().centre - before.centre;
        const double step = before.visible().width() / 8; // an eighth of what shows
        EXPECT_NEAR(moved.x(), c.move.x() * step, 1e-9) << int(c.key);
        EXPECT_NEAR(moved.y(), c.move.y() * step, 1e-9) << int(c.key);
        EXPECT_EQ(QApplication::focusWidget(), framed());
    }
    // The arrows on a focused slider stay the slider's.
    StudioSlider* strength = slider(QStringLiteral("Bump strength"))->slider();
    strength->setFocus(Qt::TabFocusReason);
    const MapView before = view();
    const int value = strength->value();
    key(Qt::Key_Right);
    EXPECT_EQ(view(), before);
    EXPECT_EQ(strength->value(), value + 1);
}

TEST_F(ViewKeys, OneShowsASmallMapTexelForPixelInTheMiddle) {
    load(64, 48);
    const double fit = framed()->fitTexelPixels();
    ASSERT_GT(fit, 2.0); // the fit shows it larger than 1:1
    press(Qt::Key_1);
    EXPECT_NEAR(fit * view().zoom, 1.0, 1e-9);
    const qreal dpr = framed()->devicePixelRatioF();
    EXPECT_EQ(gpu->calls.back().pixels, QSize(std::lround(64 * dpr), std::lround(48 * dpr)));
    EXPECT_EQ(gpu->calls.back().view, QRectF(0, 0, 1, 1));
    // On screen: the fake's flat render covers a 64 × 48 block at the canvas's middle, nothing
    // more.
    const QImage shot = framed()->canvas()->grab().toImage();
    const QRgb map = gpu->fill.rgba();
    QRect covered;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) | 0xFF000000u) == map) {
                covered |= QRect(x, y, 1, 1);
                ++count;
            }
    EXPECT_EQ(covered.size(), QSize(std::lround(64 * dpr), std::lround(48 * dpr)));
    EXPECT_EQ(count, covered.width() * covered.height());
    EXPECT_NEAR(covered.center().x(), shot.width() / 2.0, 1.5);
    EXPECT_NEAR(covered.center().y(), shot.height() / 2.0, 1.5);
    // Tiled, it stays at one texel a pixel; the zoom keys and 0 work from there.
    QTest::mouseClick(screen->tileToggle(), Qt::LeftButton);
    refresh();
    EXPECT_NEAR(framed()->fitTexelPixels() * view().zoom, 1.0, 1e-9);
    press(Qt::Key_Plus);
    EXPECT_NEAR(framed()->fitTexelPixels() * view().zoom, 1.25, 1e-9);
    press(Qt::Key_0);
    EXPECT_TRUE(view().atFit());
}

// --- The tiling switch and the repeat's outline --------------------------------------------

struct WindowCase {
    QSize window;
    QSize map;
};

class TileSwitchPlace : public ViewKeys, public ::testing::WithParamInterface<WindowCase> {
protected:
    QSize windowSize() const override { return GetParam().window; }
};

TEST_P(TileSwitchPlace, NeverCoversTheMap) {
    load(GetParam().map.width(), GetParam().map.height());
    for (Tab tab : {Tab::Normal, Tab::Material, Tab::Height}) {
        selectTab(tab);
        QToolButton* toggle = screen->tileToggle();
        ASSERT_TRUE(toggle->isVisible());
        const QRect at = inWindow(toggle);
        EXPECT_FALSE(at.intersects(inWindow(framed()))) << int(tab);
        EXPECT_TRUE(screen->rect().contains(at)) << int(tab);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TileSwitchPlace,
                         ::testing::Values(WindowCase{{960, 600}, {800, 600}},
                                           WindowCase{{960, 600}, {600, 800}},
                                           WindowCase{{960, 600}, {512, 512}},
                                           WindowCase{{960, 600}, {1024, 256}},
                                           WindowCase{{2560, 1440}, {800, 600}},
                                           WindowCase{{2560, 1440}, {2048, 2048}}));

TEST_F(ViewKeys, TheRepeatsOutlineLeavesTheSeamPixelsToBeSeen) {
    QTest::mouseClick(screen->tileToggle(), Qt::LeftButton);
    refresh();
    ASSERT_TRUE(view().tiled);
    const QImage shot = framed()->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = shot.devicePixelRatio();
    // The repeat is a copy of a tile's render, a third of the canvas, from the canvas's corner.
    const int tileW = int(std::lround(framed()->width() * dpr / 3.0));
    const int tileH = int(std::lround(framed()->height() * dpr / 3.0));
    const QRgb map = gpu->fill.rgba() | 0xFF000000u;
    auto px = [&](int x, int y) { return shot.pixel(x, y) | 0xFF000000u; };
    // Along each seam of the centre tile, the two pixels either side of it show the map.
    for (int t = tileH + 12; t < 2 * tileH - 12; t += 7)
        for (int seam : {tileW, 2 * tileW})
            for (int dx = -2; dx <= 1; ++dx)
                ASSERT_EQ(px(seam + dx, t), map) << "column " << seam + dx << ", row " << t;
    for (int t = tileW + 12; t < 2 * tileW - 12; t += 7)
        for (int seam : {tileH, 2 * tileH})
            for (int dy = -2; dy <= 1; ++dy)
                ASSERT_EQ(px(t, seam + dy), map) << "column " << t << ", row " << seam + dy;
    // The outline is there, outside the tile: its light line a little way off the seam.
    const int y = tileH + tileH / 2;
    int light = -1;
    for (int x = tileW - 1; x >= tileW - 10 * int(dpr); --x)
        if (qGray(px(x, y)) > qGray(map) + 40) {
            light = x;
            break;
        }
    ASSERT_GE(light, 0) << "no outline left of the centre tile";
    EXPECT_LE(light, tileW - 3);
}

} // namespace
