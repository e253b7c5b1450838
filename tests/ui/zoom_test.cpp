// Zoom, pan and the tiling preview of the stage's map views, through wheel turns, drags, clicks
// and keys on the real window.
#include "painters/displacement_shader_painter.h"
#include "painters/material_shader_painter.h"
#include "painters/normal_shader_painter.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/view_canvas.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QApplication>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

using namespace veltrane;

namespace {

class Zoom : public test::StudioFixture {
protected:
    FramedCanvas* framed() const { return screen->framedCanvas(); }
    MapView view() const { return framed()->view(); }
    // The view the painter on screen draws with.
    MapView paintedView() const {
        const ViewPainter* p = framed()->canvas()->painter().get();
        if (auto* n = dynamic_cast<const NormalShaderPainter*>(p))
            return n->view;
        if (auto* h = dynamic_cast<const DisplacementShaderPainter*>(p))
            return h->view;
        if (auto* m = dynamic_cast<const MaterialPreviewPainter*>(p))
            return m->view;
        return {};
    }
    QPoint onCanvas(double fx, double fy) const {
        return framed()->mapTo(screen.get(),
                               QPoint(int(fx * framed()->width()), int(fy * framed()->height())));
    }
    // Turns the wheel at a point of the window, delivered to the widget under it.
    void wheel(QPoint inWindow, int notches) {
        QWidget* target = screen->childAt(inWindow);
        ASSERT_NE(target, nullptr);
        const QPointF local = target->mapFrom(screen.get(), QPointF(inWindow));
        QWheelEvent e(local, screen->mapToGlobal(QPointF(inWindow)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(target, &e);
        refresh();
    }
    // The map position shown at a fraction of the canvas.
    QPointF mapAt(double fx, double fy) const {
        const QRectF v = view().visible();
        return {v.left() + fx * v.width(), v.top() + fy * v.height()};
    }
    void drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(framed(), button, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(framed(), from + (to - from) * i / 4);
        QTest::mouseRelease(framed(), button, {}, to);
        refresh();
    }
    void showTab(Tab tab) {
        press(Qt::Key_1 + int(tab), Qt::ControlModifier);
        ASSERT_TRUE(test::waitUntil([&] { return !fields().busy && !fields().buildingNormals; }));
        refresh();
    }
    double texelPixels() const { return framed()->fitTexelPixels() * view().zoom; }
    QString badge() const { return screen->badge()->text(); }
};

TEST_F(Zoom, WheelOverTheViewZoomsAboutThePointerFromFitToEightPixelsATexel) {
    ASSERT_EQ(screen->childAt(onCanvas(0.25, 0.25)), framed());
    const QPointF before = mapAt(0.25, 0.25);
    wheel(onCanvas(0.25, 0.25), 2);
    EXPECT_NEAR(view().zoom, 1.5625, 1e-9);
    EXPECT_NEAR(mapAt(0.25, 0.25).x(), before.x(), 1e-3); // the texel under the pointer stays
    EXPECT_NEAR(mapAt(0.25, 0.25).y(), before.y(), 1e-3);
    EXPECT_EQ(paintedView(), view());
    // The render is still the canvas's size, of the visible part only.
    ASSERT_FALSE(gpu->calls.empty());
    EXPECT_EQ(gpu->calls.back().view, view().visible());
    EXPECT_EQ(gpu->calls.back().pixels, framed()->size() * framed()->devicePixelRatioF());

    wheel(onCanvas(0.5, 0.5), 40);
    EXPECT_NEAR(texelPixels(), kMaxTexelPixels, 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 800%"))) << badge().toStdString();
    wheel(onCanvas(0.9, 0.1), -60);
    EXPECT_TRUE(view().atFit());
    EXPECT_EQ(view().visible(), QRectF(0, 0, 1, 1));
    EXPECT_FALSE(badge().contains(QLatin1Char('%')));
}

TEST_F(Zoom, TheWheelOverTheSidebarLeavesTheViewAlone) {
    wheel(screen->sidebar()->mapTo(screen.get(), QPoint(100, 300)), 3);
    EXPECT_TRUE(view().atFit());
}

TEST_F(Zoom, KeysAndDoubleClickFitOrShowOneToOne) {
    press(Qt::Key_1);
    EXPECT_NEAR(texelPixels(), 1.0, 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 100%"))) << badge().toStdString();
    press(Qt::Key_0);
    EXPECT_TRUE(view().atFit());
    wheel(onCanvas(0.5, 0.5), 3);
    QTest::mouseDClick(framed(), Qt::LeftButton, {}, QPoint(20, 20));
    refresh();
    EXPECT_TRUE(view().atFit());
}

TEST_F(Zoom, DragPansTheMapViewsAndTheLitViewPansWithMiddleOrSpace) {
    const QPoint mid(framed()->width() / 2, framed()->height() / 2);
    const QPoint left = mid - QPoint(framed()->width() / 8, 0);
    for (Tab tab : {Tab::Normal, Tab::Height}) {
        showTab(tab);
        press(Qt::Key_0);
        wheel(onCanvas(0.5, 0.5), 6);
        const QPointF centre = view().centre;
        drag(Qt::LeftButton, mid, left); // the map follows the pointer leftwards
        EXPECT_GT(view().centre.x(), centre.x()) << int(tab);
        EXPECT_NEAR(view().centre.y(), centre.y(), 1e-9);
        EXPECT_EQ(paintedView(), view());
        drag(Qt::LeftButton, QPoint(2, 2), QPoint(framed()->width() - 2, framed()->height() - 2));
        drag(Qt::LeftButton, QPoint(2, 2), QPoint(framed()->width() - 2, framed()->height() - 2));
        EXPECT_GE(view().visible().left(), 0.0); // never past the map
        EXPECT_GE(view().visible().top(), 0.0);
    }

    showTab(Tab::Material);
    // Auto-rotation off, so a left drag aims the light.
    QTest::mouseClick(test::need<QWidget>(screen, QStringLiteral("Switch:Auto-rotate light")),
                      Qt::LeftButton);
    refresh();
    wheel(onCanvas(0.5, 0.5), 6);
    const MapView zoomed = view();
    drag(Qt::LeftButton, mid, left);
    EXPECT_EQ(view(), zoomed);
    EXPECT_LT(fields().lighting.lightPosition.x(), 0.0);
    const QPointF light = fields().lighting.lightPosition;
    drag(Qt::MiddleButton, mid, left);
    EXPECT_GT(view().centre.x(), zoomed.centre.x());
    EXPECT_EQ(fields().lighting.lightPosition, light);
    // Space held over the clicked view: the left button pans too.
    const MapView panned = view();
    framed()->setFocus();
    QTest::keyPress(framed(), Qt::Key_Space);
    drag(Qt::LeftButton, left, mid);
    QTest::keyRelease(framed(), Qt::Key_Space);
    EXPECT_LT(view().centre.x(), panned.centre.x());
    EXPECT_EQ(fields().lighting.lightPosition, light);
    EXPECT_EQ(paintedView(), view());
}

TEST_F(Zoom, TilingPreviewRepeatsTheMapOnTheMapViewsOnly) {
    auto* toggle = screen->tileToggle();
    for (Tab tab : {Tab::Normal, Tab::Material, Tab::Height}) {
        showTab(tab);
        EXPECT_TRUE(toggle->isVisible()) << int(tab);
    }
    showTab(Tab::Normal);
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    EXPECT_TRUE(view().tiled);
    EXPECT_EQ(paintedView().visible(), QRectF(-1, -1, 3, 3));
    // The normal map is drawn once, a tile's size, and shown at each tile.
    const qreal dpr = framed()->devicePixelRatioF();
    EXPECT_EQ(gpu->calls.back().view, QRectF(0, 0, 1, 1));
    EXPECT_EQ(gpu->calls.back().pixels, QSize(std::lround(framed()->width() * dpr / 3.0),
                                              std::lround(framed()->height() * dpr / 3.0)));
    EXPECT_NEAR(gpu->calls.back().floats[0], framed()->width() / 3.0, 1e-3);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · fit · tiled"))) << badge().toStdString();
    // The zoom works over the repeat, across the seams.
    wheel(onCanvas(2.0 / 3, 2.0 / 3), 4);
    EXPECT_GT(view().visible().right(), 1.0);
    EXPECT_TRUE(paintedView().tiled);
    // Zoomed past one map across, the visible part is drawn as it is, over the seams.
    wheel(onCanvas(0.5, 0.5), 6);
    ASSERT_LT(view().visible().width(), 1.0);
    EXPECT_EQ(gpu->calls.back().view, view().visible());
    showTab(Tab::Height);
    EXPECT_TRUE(paintedView().tiled);
    // The lit material view is lit across the whole view, so it draws the repeat as one.
    press(Qt::Key_0);
    showTab(Tab::Material);
    EXPECT_EQ(gpu->calls.back().view, QRectF(-1, -1, 3, 3));

    showTab(Tab::Sphere);
    EXPECT_FALSE(toggle->isVisible());
    wheel(onCanvas(0.5, 0.5), 3); // the sphere does not zoom
    showTab(Tab::Normal);
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    EXPECT_FALSE(view().tiled);
    EXPECT_FALSE(badge().contains(QStringLiteral("tiled")));
}

// The zoom's limits with the repeat on, worked out from the brick's 1024 texels and the canvas's
// width: at most 8 screen pixels a texel, at least the whole repeat; tiling turned on or off
// keeps the texel's size on screen, also at the closest look.
TEST_F(Zoom, TheLimitsHoldWithTilingOn) {
    ASSERT_EQ(fields().heightImage->size(), QSize(1024, 1024));
    const double canvas = framed()->width();
    // The width of the visible part, in maps, when a texel is `pixels` screen pixels wide.
    const auto across = [&](double pixels) { return canvas / (pixels * 1024); };
    auto* toggle = screen->tileToggle();

    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    ASSERT_TRUE(view().tiled);
    EXPECT_EQ(view().visible(), QRectF(-1, -1, 3, 3));
    wheel(onCanvas(0.7, 0.3), 60);
    EXPECT_NEAR(view().visible().width(), across(8), 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 800% · tiled"))) << badge().toStdString();
    wheel(onCanvas(0.7, 0.3), 3); // no closer
    EXPECT_NEAR(view().visible().width(), across(8), 1e-9);
    wheel(onCanvas(0.2, 0.8), -80);
    EXPECT_EQ(view().visible(), QRectF(-1, -1, 3, 3));
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · fit · tiled"))) << badge().toStdString();
    press(Qt::Key_1);
    EXPECT_NEAR(view().visible().width(), across(1), 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 100% · tiled"))) << badge().toStdString();

    // At the closest look, the repeat off and on again.
    wheel(onCanvas(0.5, 0.5), 60);
    ASSERT_NEAR(view().visible().width(), across(8), 1e-9);
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    EXPECT_FALSE(view().tiled);
    EXPECT_NEAR(view().visible().width(), across(8), 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 800%"))) << badge().toStdString();
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    EXPECT_TRUE(view().tiled);
    EXPECT_NEAR(view().visible().width(), across(8), 1e-9);
    EXPECT_TRUE(badge().endsWith(QStringLiteral(" · 800% · tiled"))) << badge().toStdString();

    // Between the limits: two notches from fit without the repeat, then the repeat on.
    press(Qt::Key_0);
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    ASSERT_FALSE(view().tiled);
    wheel(onCanvas(0.5, 0.5), 2);
    const double texel = canvas / 1024 * 1.5625;
    EXPECT_NEAR(view().visible().width(), across(texel), 1e-9);
    QTest::mouseClick(toggle, Qt::LeftButton);
    refresh();
    EXPECT_NEAR(view().visible().width(), across(texel), 1e-9);
    EXPECT_EQ(paintedView(), view());
}

TEST_F(Zoom, ANewImageStartsAtFit) {
    wheel(onCanvas(0.5, 0.5), 5);
    ASSERT_FALSE(view().atFit());
    QTest::mouseClick(test::need<QWidget>(screen, QStringLiteral("Tile:Noise height")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return fields().imageName == QStringLiteral("Noise height") && !fields().busy; }));
    refresh();
    // Same size as the brick: the view still starts over for a new image.
    EXPECT_TRUE(view().atFit());
}

class LargeWindow : public test::StudioFixture {
protected:
    QSize windowSize() const override { return {1600, 1000}; }
};

TEST_F(LargeWindow, TheViewGrowsWithTheStage) {
    FramedCanvas* f = screen->framedCanvas();
    EXPECT_GT(f->width(), 720);
    EXPECT_EQ(f->width(), f->height()); // the brick is square
    const QWidget* viewport = test::need<QWidget>(screen, QStringLiteral("Viewport"));
    EXPECT_GE(f->y(), 40 - 1);
    EXPECT_LE(f->y() + f->height(), viewport->height() - 40 + 1);
}

} // namespace
