#include "elided_label.h"
#include "main_screen.h"
#include "notice_host.h"
#include "sidebar/example_grid.h"
#include "sidebar/toggle_switch.h"
#include "stage/busy_veil.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/stage_display.h"
#include "stage/tab_strip.h"
#include "stage/view_canvas.h"
#include "stage/viewport.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/images.h"
#include "support/studio_window.h"
#include "support/wait.h"
#include "support/widgets.h"

#include <QDialog>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

struct BadgeCase {
    int tab;
    bool photoPrep;
    bool directX;
    double filterScale;
    const char* text;
};

class RenderBadge : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(RenderBadge, TextForTabAndSettings) {
    const BadgeCase c = GetParam();
    StudioFields f;
    f.heightImage = f.viewImage = test::solidImage(1024, 512);
    f.imageName = QStringLiteral("Brick height");
    f.activeTab = Tab(c.tab);
    f.photoPrep.enabled = c.photoPrep;
    f.generator.invertGreen = c.directX;
    f.generator.kernel = Kernel(c.filterScale);
    EXPECT_EQ(renderBadgeText(f), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Stage, RenderBadge,
    ::testing::Values(
        BadgeCase{0, false, false, 1, "1024 × 512 · OpenGL Y+ · 3×3 kernel"},
        BadgeCase{0, true, false, 1, "1024 × 512 · OpenGL Y+ · 3×3 kernel · photo prep"},
        BadgeCase{0, false, true, 2, "1024 × 512 · DirectX Y\u2212 · 5×5 kernel"},
        BadgeCase{0, false, false, 3, "1024 × 512 · OpenGL Y+ · 7×7 kernel"},
        BadgeCase{1, false, false, 1, "Brick height · OpenGL Y+ · material preview"},
        BadgeCase{1, true, true, 1, "Brick height · DirectX Y\u2212 · material preview"},
        BadgeCase{2, false, false, 1, "Brick height · OpenGL Y+ · sphere preview"},
        BadgeCase{2, true, true, 3, "Brick height · DirectX Y\u2212 · sphere preview"},
        BadgeCase{3, false, true, 1, "1024 × 512 · height / displacement"},
        BadgeCase{3, true, false, 1, "1024 × 512 · photo prep · height / displacement"}));

struct BoxCase {
    int tab;
    QSize image;
    QSizeF viewport;
    QSizeF box;
};

class CanvasBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CanvasBox, FitsTheTabsRules) {
    const BoxCase c = GetParam();
    EXPECT_EQ(canvasBox(Tab(c.tab), c.image, c.viewport), c.box);
}

INSTANTIATE_TEST_SUITE_P(Stage, CanvasBox,
                         ::testing::Values(BoxCase{0, {2048, 512}, {1000, 800}, {920, 230}},
                                           BoxCase{2, {2048, 512}, {1000, 800}, {720, 720}},
                                           // a large stage: the views grow, 40 from its edges
                                           BoxCase{0, {1024, 1024}, {1400, 1000}, {920, 920}},
                                           BoxCase{2, {64, 64}, {1400, 1000}, {920, 920}},
                                           BoxCase{3, {1024, 512}, {1400, 1000}, {1320, 660}},
                                           // up to 720 the box still fills the viewport
                                           BoxCase{0, {1024, 1024}, {760, 700}, {700, 700}},
                                           BoxCase{2, {64, 64}, {900, 500}, {640, 500}},
                                           BoxCase{2, {64, 64}, {300, 900}, {300, 640}},
                                           BoxCase{1, {512, 1024}, {1000, 800}, {360, 720}},
                                           BoxCase{3, {1024, 1024}, {900, 500}, {500, 500}},
                                           BoxCase{0, {300, 100}, {240, 900}, {240, 80}}));

// Ticks and drags on the state alone.
class Light : public ::testing::Test {
protected:
    Light() {
        Platform p;
        p.timers = std::make_shared<test::FakeTimerService>();
        state = std::make_unique<MainScreenState>(p);
    }
    QPointF light() const { return state->fields().lighting.lightPosition; }
    std::unique_ptr<MainScreenState> state;
};

TEST_F(Light, CirclesOnTheLitTabsOnly) {
    for (Tab tab : {Tab::Normal, Tab::Height}) {
        state->setState([&](StudioFields& f) { f.activeTab = tab; });
        state->onLightTick(0.25);
        EXPECT_EQ(light(), QPointF(0.9, 0.0));
    }
    state->setState([](StudioFields& f) { f.activeTab = Tab::Sphere; });
    state->onLightTick(0.25);
    EXPECT_NEAR(light().x(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(light().y(), 0.9);
    state->setState([](StudioFields& f) { f.activeTab = Tab::Material; });
    state->onLightTick(0.5);
    EXPECT_DOUBLE_EQ(light().x(), -0.9);
    EXPECT_NEAR(light().y(), 0.0, 1e-12);
    state->setState([](StudioFields& f) { f.lighting.autoRotate = false; });
    state->onLightTick(0.0);
    EXPECT_DOUBLE_EQ(light().x(), -0.9); // frozen where the last tick left it
}

TEST_F(Light, ADragTakesTheLightFromTheRotation) {
    ASSERT_TRUE(state->fields().lighting.autoRotate);
    state->dragLight({320, 320}, {640, 640});
    EXPECT_FALSE(state->fields().lighting.autoRotate);
    EXPECT_EQ(light(), QPointF(0.0, 0.0));
    state->setState([](StudioFields& f) { f.activeTab = Tab::Sphere; });
    state->onLightTick(0.25);
    EXPECT_EQ(light(), QPointF(0.0, 0.0)); // no tick moves it from there
    struct {
        QPointF at;
        QPointF light;
    } cases[] = {{{320, 320}, {0, 0}},
                 {{0, 0}, {-1.3, 1.3}},
                 {{640, 640}, {1.3, -1.3}},
                 {{660, 320}, {1.38125, 0}}};
    for (const auto& c : cases) {
        state->dragLight(c.at, {640, 640});
        EXPECT_NEAR(light().x(), c.light.x(), 1e-12);
        EXPECT_NEAR(light().y(), c.light.y(), 1e-12);
    }
}

// The real window, with stand-ins for the GPU and the asset bundle's programs.
class StageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureStudioTheme();
        Platform p = makeDefaultPlatform();
        p.timers = timers;
        p.gpu = gpu;
        screen = std::make_unique<MainScreen>(p);
        screen->resize(1400, 900);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }
    void waitForBrick() {
        ASSERT_TRUE(test::waitUntil([&] {
            return screen->state().fields().heightImage && !screen->state().fields().busy;
        }));
        test::settle();
    }
    std::shared_ptr<test::FakeTimerService> timers = std::make_shared<test::FakeTimerService>();
    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    std::unique_ptr<MainScreen> screen;
};

TEST_F(StageWindow, StartsOnTheBrickExampleWithItsBadgeAndTile) {
    waitForBrick();
    const StudioFields& f = screen->state().fields();
    EXPECT_EQ(f.imageName, QStringLiteral("Brick height"));
    EXPECT_TRUE(screen->badge()->isVisible());
    EXPECT_EQ(screen->badge()->text(), QStringLiteral("1024 × 1024 · OpenGL Y+ · 3×3 kernel"));
    auto* tile = test::need<ExampleTile>(screen, QStringLiteral("Tile:Brick height"));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->selected());
    EXPECT_EQ(screen->footer()->fullText(),
              QStringLiteral("Sobel gradients → RGB surface normals."));
    EXPECT_FALSE(screen->veil()->isVisible());
    EXPECT_TRUE(screen->framedCanvas()->isVisible());
}

// In a 960 × 600 window the longer footers are cut with an ellipsis, the whole line in the
// tooltip, and "Local processing · no uploads" keeps its room.
TEST_F(StageWindow, FootersFitASmallWindow) {
    waitForBrick();
    screen->resize(960, 600);
    auto* local = test::need<QLabel>(screen, "FooterLocal");
    for (int tab : {1, 4}) {
        QTest::mouseClick(screen->tabs()->button(tab), Qt::LeftButton);
        test::settle();
        ElidedLabel* footer = screen->footer();
        SCOPED_TRACE(footer->fullText().toStdString());
        EXPECT_TRUE(footer->elided());
        EXPECT_TRUE(footer->text().endsWith(QChar(0x2026)));
        EXPECT_EQ(footer->toolTip(), footer->fullText());
        EXPECT_GE(local->width(), local->sizeHint().width());
        EXPECT_LE(footer->geometry().right(), local->geometry().left());
    }
}

TEST_F(StageWindow, TabsSwitchTheViewTheFooterAndTheBadge) {
    waitForBrick();
    const char* footers[] = {"Sobel gradients → RGB surface normals.",
                             "Your image as the base material, lit with the generated normal map.",
                             "Blinn-Phong lighting on a normal-mapped sphere.",
                             "Luminance reshaped by depth, contrast and invert."};
    for (int tab : {1, 2, 3, 0}) {
        QTest::mouseClick(screen->tabs()->button(tab), Qt::LeftButton);
        test::waitUntil([&] { return !screen->state().fields().buildingNormals; });
        test::settle();
        EXPECT_EQ(screen->state().fields().activeTab, Tab(tab));
        EXPECT_EQ(screen->footer()->fullText(), QString::fromUtf8(footers[tab]));
        EXPECT_TRUE(screen->tabs()->button(tab)->selected());
        EXPECT_EQ(screen->badge()->text(), renderBadgeText(screen->state().fields()));
    }
    QTest::mouseClick(screen->tabs()->button(2), Qt::LeftButton);
    test::settle();
    // The sphere's square box: 640 at the least, more where the stage has room.
    const QSize sphere = screen->framedCanvas()->size();
    EXPECT_EQ(sphere.width(), sphere.height());
    EXPECT_GE(sphere.width(), 640);
}

// On screen, a half-transparent view shows the frame and the checkerboard beneath it through
// itself, pixel for pixel as they show with no view at all, and its rounded corners show them
// unchanged: in a large window and a small one (where the sphere's box is the whole viewport and
// the viewport's own rounding cuts its corners), and after the view has moved.
TEST_F(StageWindow, TheViewShowsWhatLiesBeneathThroughItselfAndAtItsCorners) {
    waitForBrick();
    gpu->fill = QColor(200, 40, 40, 128);
    // A still light: a turning one rebuilds the stage, which shows the view again.
    screen->state().setState([](StudioFields& f) { f.lighting.autoRotate = false; });
    ViewCanvas* canvas = screen->framedCanvas()->canvas();
    auto* viewport = screen->findChild<QWidget*>(QStringLiteral("Viewport"));
    ASSERT_NE(viewport, nullptr);
    QImage view(1, 1, QImage::Format_RGBA8888);
    view.fill(gpu->fill);
    const auto through = [&](QRgb below) {
        QImage px(1, 1, QImage::Format_ARGB32_Premultiplied);
        px.fill(below);
        QPainter(&px).drawImage(0, 0, view);
        return px.pixel(0, 0);
    };
    const struct {
        Tab tab;
        QSize window;
    } cases[] = {{Tab::Normal, {1400, 900}},
                 {Tab::Normal, {1480, 900}},
                 {Tab::Sphere, {1400, 900}},
                 {Tab::Sphere, {960, 600}},
                 {Tab::Normal, {960, 600}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tab) << " " << c.window.width());
        screen->resize(c.window);
        screen->state().selectTab(c.tab);
        screen->state().setState([](StudioFields& f) { f.generator.bumpStrength += 0.5; });
        // On a lit tab the strength change is drawn after the preview's debounce: wait for it.
        ASSERT_TRUE(test::waitUntil([&] {
            const StudioFields& f = screen->state().fields();
            return !f.buildingNormals && !f.busy && canvas->isVisible() &&
                   (!isLitTab(c.tab) || (f.normalPreview && !f.normalsStale));
        }));
        // The boxes and the viewport's rounding settle over a few layout passes after a resize
        // or a tab change, more of them on a loaded machine.
        const auto layoutNow = [&] {
            return std::tuple(canvas->mapTo(screen.get(), QPoint()), canvas->size(),
                              viewport->mapTo(screen.get(), QPoint()), viewport->size(),
                              viewport->mask());
        };
        for (auto was = layoutNow();;) {
            test::settle(100);
            const auto now = layoutNow();
            if (now == was)
                break;
            was = now;
        }
        // The window as Qt composes it (the X server's copy lags on a loaded machine).
        const auto shot = [&] {
            test::settle();
            const QPoint at = canvas->mapTo(screen.get(), QPoint(0, 0));
            return screen->grab(QRect(at, canvas->size()))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // What lies beneath is the window with the view hidden. The stage shows its view again
        // whenever it is rebuilt, which a late state change on a loaded machine does between
        // the shots: such a pair is taken again.
        QImage shown, beneath;
        for (int tries = 0; tries < 20; ++tries) {
            shown = shot();
            canvas->hide();
            beneath = shot();
            const bool stayedHidden = canvas->isHidden();
            canvas->show();
            if (stayedHidden && shot() == shown)
                break;
        }
        ASSERT_EQ(shown.size(), canvas->size());
        const QPoint offset = canvas->mapFrom(screen.get(), QPoint(0, 0));
        const auto place = [&](QWidget* w) {
            return QRect(w->mapTo(screen.get(), QPoint(0, 0)) + offset, w->size());
        };
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(canvas->rect()), kCanvasRadius, kCanvasRadius);
        const QRegion visible = QRegion(rounded.toFillPolygon().toPolygon()) &
                                viewport->mask().translated(place(viewport).topLeft());
        // The badge and the tiling button lie above the view; they are not its to show.
        QRegion above;
        for (QWidget* w :
             {static_cast<QWidget*>(screen->badge()), static_cast<QWidget*>(screen->tileToggle())})
            if (w->isVisible())
                above += place(w);
        int corners = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (above.contains(QPoint(x, y)))
                    continue;
                const QRgb below = beneath.pixel(x, y);
                const bool inside = visible.contains(QPoint(x, y));
                corners += !inside;
                ASSERT_EQ(shown.pixel(x, y), inside ? through(below) : below) << x << "," << y;
            }
        EXPECT_GT(corners, 4 * 20);
    }
}

TEST_F(StageWindow, AReferenceTileOpensTheViewerAndLoadsNothing) {
    waitForBrick();
    const ImageRef before = screen->state().fields().heightImage;
    auto* tile = test::need<ExampleTile>(screen, QStringLiteral("Tile:Brick normal"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* viewer = test::need<QDialog>(screen, QStringLiteral("ReferenceViewer"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(test::need<QLabel>(viewer, QStringLiteral("ReferenceTitle"))->text(),
              QStringLiteral("Brick normal \u2014 reference"));
    EXPECT_EQ(test::need<QLabel>(viewer, QStringLiteral("ReferenceCaption"))->text(),
              QStringLiteral("Bundled reference normal map."));
    EXPECT_FALSE(test::need<QLabel>(viewer, QStringLiteral("ReferenceImage"))->pixmap().isNull());
    EXPECT_LE(viewer->sizeHint().width(), 620 + 60);
    test::settle();
    EXPECT_EQ(screen->state().fields().heightImage, before);
    EXPECT_FALSE(tile->selected());
    EXPECT_TRUE(test::need<ExampleTile>(screen, QStringLiteral("Tile:Brick height"))->selected());
    viewer->reject();
}

TEST_F(StageWindow, APhotoTileHighlightsAtOnceAndSwitchesPhotoPrepOn) {
    waitForBrick();
    auto* photo = test::need<ExampleTile>(screen, QStringLiteral("Tile:Minifig front"));
    QTest::mouseClick(photo, Qt::LeftButton);
    test::settle(5);
    EXPECT_TRUE(photo->selected());
    EXPECT_FALSE(test::need<ExampleTile>(screen, QStringLiteral("Tile:Brick height"))->selected());
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->state().fields().imageName == QStringLiteral("Minifig front") &&
               !screen->state().fields().busy;
    }));
    EXPECT_TRUE(screen->state().fields().photoPrep.enabled);
    QTest::mouseClick(test::need<ExampleTile>(screen, QStringLiteral("Tile:Noise height")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen->state().fields().imageName == QStringLiteral("Noise height"); }));
    EXPECT_FALSE(screen->state().fields().photoPrep.enabled);
}

TEST_F(StageWindow, TheEmptyStageOffersTheBrickExample) {
    waitForBrick();
    screen->state().setState([](StudioFields& f) {
        f.sourceImage.reset();
        f.heightImage.reset();
        f.imageName.reset();
        f.selectedExample.reset();
    });
    test::settle();
    auto* empty = test::need<QWidget>(screen, QStringLiteral("EmptyStage"));
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_FALSE(screen->badge()->isVisible());
    QTest::mouseClick(test::need<QPushButton>(screen, QStringLiteral("LoadBrickExample")),
                      Qt::LeftButton);
    waitForBrick();
    EXPECT_EQ(screen->state().fields().imageName, QStringLiteral("Brick height"));
    EXPECT_EQ(screen->state().fields().selectedExample, QString::fromUtf8(kBrickExample.path));
}

TEST_F(StageWindow, TheSpinnerStaysWhileProgramsLoadEvenWithAnImage) {
    waitForBrick();
    screen->state().setState([](StudioFields& f) { f.lightingShader.reset(); });
    test::settle();
    EXPECT_TRUE(test::need<QWidget>(screen, QStringLiteral("StageSpinner"))->isVisible());
    EXPECT_TRUE(screen->badge()->isVisible()); // an image is present
    EXPECT_FALSE(screen->framedCanvas()->isVisible());
}

TEST_F(StageWindow, TheVeilCoversLitTabsWithoutAPreview) {
    waitForBrick();
    gpu->failRenders = true;
    QTest::mouseClick(screen->tabs()->button(1), Qt::LeftButton);
    test::settle(40);
    EXPECT_FALSE(screen->state().fields().normalPreview);
    EXPECT_TRUE(screen->veil()->isVisible());
    EXPECT_TRUE(screen->framedCanvas()->placeholder()->isVisible());
    EXPECT_EQ(screen->framedCanvas()->placeholder()->text(),
              QStringLiteral("Building normal map…"));
}

TEST_F(StageWindow, DraggingTheSphereAimsTheLightWhenAutoRotationIsOff) {
    waitForBrick();
    QTest::mouseClick(screen->tabs()->button(2), Qt::LeftButton);
    test::settle();
    screen->state().setState([](StudioFields& f) { f.lighting.autoRotate = false; });
    test::settle();
    FramedCanvas* view = screen->framedCanvas();
    ASSERT_EQ(view->width(), view->height());
    const int mid = view->width() / 2;
    const QPointF frozen =
        screen->state().fields().lighting.lightPosition; // where the last tick left it
    test::settle(40);
    EXPECT_EQ(screen->state().fields().lighting.lightPosition, frozen);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 100)); // a tap moves nothing
    EXPECT_EQ(screen->state().fields().lighting.lightPosition, frozen);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(mid - 20, mid - 20));
    QTest::mouseMove(view, QPoint(mid, mid));
    QMouseEvent move(QEvent::MouseMove, QPointF(mid, mid), view->mapToGlobal(QPointF(mid, mid)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(mid, mid));
    EXPECT_NEAR(screen->state().fields().lighting.lightPosition.x(), 0.0, 1e-9);
    EXPECT_NEAR(screen->state().fields().lighting.lightPosition.y(), 0.0, 1e-9);
}

TEST_F(StageWindow, DraggingTheSphereWhileItTurnsStopsTheRotationAndAimsTheLight) {
    waitForBrick();
    QTest::mouseClick(screen->tabs()->button(2), Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(screen->state().fields().lighting.autoRotate);
    auto* rotate = screen->findChild<ToggleSwitch*>(QStringLiteral("Switch:Auto-rotate light"));
    ASSERT_TRUE(rotate && rotate->isChecked());
    FramedCanvas* view = screen->framedCanvas();
    ASSERT_EQ(view->width(), view->height());
    ASSERT_EQ(view->width() % 4, 0) << "a quarter of the view must be a whole pixel";
    const int quarter = view->width() / 4;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 300));
    for (QPoint at : {QPoint(250, 250), QPoint(quarter, quarter)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(quarter, quarter));
    test::settle(40); // ticks of the animation pass: the light stays where the drag left it
    EXPECT_FALSE(screen->state().fields().lighting.autoRotate);
    EXPECT_FALSE(rotate->isChecked());
    // (1/4 − 0.5) × 2.6 = −0.65, and up the view +0.65.
    EXPECT_NEAR(screen->state().fields().lighting.lightPosition.x(), -0.65, 1e-9);
    EXPECT_NEAR(screen->state().fields().lighting.lightPosition.y(), 0.65, 1e-9);
}

TEST_F(StageWindow, TheReferenceViewerKeepsClearOfTheWindowsEdges) {
    waitForBrick();
    for (QSize window : {QSize(1000, 600), QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        test::settle();
        QTest::mouseClick(screen->findChild<ExampleTile*>(QStringLiteral("Tile:Brick normal")),
                          Qt::LeftButton);
        auto* viewer = screen->findChild<QDialog*>(QStringLiteral("ReferenceViewer"));
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
        test::settle();
        const QRect inner =
            QRect(screen->mapToGlobal(QPoint()), screen->size()).adjusted(24, 24, -24, -24);
        const QRect shown(viewer->mapToGlobal(QPoint()), viewer->size());
        EXPECT_TRUE(inner.contains(shown)) << window.width() << "x" << window.height();
        const QSize image = viewer->findChild<QLabel*>(QStringLiteral("ReferenceImage"))
                                ->pixmap()
                                .deviceIndependentSize()
                                .toSize();
        EXPECT_GT(image.height(), 200); // the image takes what is left
        EXPECT_LE(image.width(), 620);
        QPointer<QDialog> closing(viewer);
        viewer->reject(); // it deletes itself on close
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(test::waitUntil([&] { return closing.isNull(); }));
    }
}

TEST_F(StageWindow, NoticesTakeALineOfSixtyCharactersAndLeaveTheBadgeVisible) {
    waitForBrick();
    const QString sixty =
        QStringLiteral("Could not save /home/artist/maps/wood_n.png: Disk full..");
    const QString longer = sixty + QStringLiteral(" ") + sixty;
    for (QSize window : {QSize(1400, 900), QSize(960, 600)}) {
        screen->resize(window);
        test::settle();
        for (const QString& text : {sixty, longer}) {
            screen->state().showMessage(text);
            QLabel* notice = screen->notices().current();
            ASSERT_NE(notice, nullptr);
            const QFontMetrics fm(notice->font());
            const int lines = text == sixty ? 1 : 2;
            EXPECT_LE(notice->height(), lines * fm.lineSpacing() + 2 * 12 + 2 + 4)
                << text.size() << " characters at " << window.width();
            if (text == sixty) {
                EXPECT_GE(notice->width(), fm.horizontalAdvance(text) + 36);
            }
            const QRect badge(screen->badge()->mapTo(screen.get(), QPoint()),
                              screen->badge()->size());
            EXPECT_FALSE(notice->geometry().intersects(badge)) << window.width();
            EXPECT_GE(notice->geometry().left(), 0);
            EXPECT_LE(notice->geometry().right(), screen->width());
        }
    }
}

} // namespace
