/*
 * Checks the studio's interface from the inside out: first the plain function that turns
 * application fields into a pill's text and colours, then single widgets, then the whole main
 * screen and the program's event loop. The widget and window tests share one order: theme first,
 * then show, then a wait until the window is exposed, and only then reading text, geometry or
 * grabbed pixels. State goes in through the screen's state object or simulated mouse input, and
 * results are read back from the widgets themselves. Expected pixel colours mostly come from the
 * palette constants, so those checks follow a change of palette.
 */
#include "header/status_pill.h"
#include "main_screen.h"
#include "notice_host.h"
#include "palette.h"
#include "sidebar/studio_slider.h"
#include "sidebar/toggle_switch.h"
#include "support/fake_timers.h"
#include "support/studio_window.h"
#include "support/widgets.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

// Replaces only the timers and leaves the rest of Platform at its defaults. A new timer service is
// made on every call, so screens in different tests share no timer state.
Platform testPlatform() {
    Platform p;
    p.timers = std::make_shared<test::FakeTimerService>();
    return p;
}

// One row of the table below: the fields to set, then the text and activity expected. The name
// becomes part of the test's name, so it must be unique in the table and free of spaces and
// punctuation.
struct PillCase {
    const char* name;
    bool busy;
    bool building;
    std::optional<QString> imageName;
    QString busyMessage;
    QString text;
    bool active;
};

class StatusPillStates : public ::testing::TestWithParam<PillCase> {};

TEST_P(StatusPillStates, TextAndLookFollowTheWork) {
    const PillCase& c = GetParam();
    StudioFields f;
    f.busy = c.busy;
    f.buildingNormals = c.building;
    f.imageName = c.imageName;
    // An empty message in a row means "not set": the field then keeps what StudioFields starts
    // with instead of being overwritten by an empty string.
    if (!c.busyMessage.isEmpty())
        f.busyMessage = c.busyMessage;
    const PillLook look = statusPillLook(f);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.active, c.active);
    if (c.active) {
        EXPECT_EQ(look.dot.rgba(), 0xFF818CF8u);
        EXPECT_EQ(look.textColour.rgba(), 0xFFE7E9EEu);
        // The values are 0xAARRGGBB. Fill and border are the same colour, 6366F1, at different
        // opacity: alpha 0x24 is 36 of 255, about 14%, and 0x80 is 128, about half. The idle
        // colours are all opaque.
        EXPECT_EQ(look.fill.rgba(), 0x246366F1u);
        EXPECT_EQ(look.border.rgba(), 0x806366F1u);
    } else {
        EXPECT_EQ(look.dot.rgba(), 0xFF34D399u);
        EXPECT_EQ(look.textColour.rgba(), 0xFF8B909Du);
        EXPECT_EQ(look.fill.rgba(), 0xFF14161Bu);
        EXPECT_EQ(look.border.rgba(), 0xFF262A33u);
    }
}

// The rows fix an order of precedence: building normals beats busy, busy beats the image name, and
// the name beats the "No image loaded" text. The last row leaves a busy message behind with busy
// false, and the name must still show.
INSTANTIATE_TEST_SUITE_P(
    Pill, StatusPillStates,
    ::testing::Values(
        PillCase{"Fresh", false, false, std::nullopt, "", "No image loaded", false},
        PillCase{"FreshBusyVeilText", true, false, std::nullopt, "", "Loading…", true},
        PillCase{"Idle", false, false, QString("Brick height"), "", "Brick height", false},
        PillCase{"Loading", true, false, QString("Brick height"), "Loading Brick height…",
                 "Loading Brick height…", true},
        PillCase{"Decoding", true, false, std::nullopt, "Decoding stone.png…",
                 "Decoding stone.png…", true},
        PillCase{"BuildingWinsOverBusy", true, true, QString("x"), "Applying photo prep…",
                 "Building normal map…", true},
        PillCase{"BuildingAlone", false, true, QString("x"), "", "Building normal map…", true},
        PillCase{"IdleAfterBusyKeepsName", false, false, QString("stone.png"),
                 "Rendering normal map…", "stone.png", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusPillWidget, LongNamesAreElidedAndThePillStaysNarrow) {
    test::ensureStudioTheme();
    MainScreen screen(testPlatform());
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // 25 characters repeated 8 times plus the extension make 204, far more than the pill can show.
    const QString longName = QString("a_very_long_texture_name_").repeated(8) + ".png";
    screen.state().setState([&](StudioFields& f) { f.imageName = longName; });
    // Runs the event loop briefly so that pending layout and paint work is done before the pill is
    // measured.
    QTest::qWait(20);
    StatusPill* pill = screen.statusPill();
    EXPECT_LE(pill->width(), StatusPill::kMaxWidth);
    // The look keeps the whole name; only the displayed text is shortened, with the ellipsis
    // (U+2026) at its end.
    EXPECT_EQ(pill->look().text, longName);
    EXPECT_TRUE(pill->displayedText().endsWith(QChar(0x2026)));
    EXPECT_LT(pill->displayedText().size(), longName.size());

    // A short name after a long one shows that the cut is worked out again for each text.
    screen.state().setState([&](StudioFields& f) { f.imageName = QString("stone.png"); });
    QTest::qWait(20);
    EXPECT_EQ(pill->displayedText(), "stone.png");
}

TEST(ThemeWidgets, SwitchColoursDependOnlyOnTheOnState) {
    test::ensureStudioTheme();
    ToggleSwitch sw;
    sw.resize(sw.sizeHint());
    sw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    // Track sample near the left end; thumb sample at its centre.
    const QPoint trackLeft(6, sw.height() / 2 - 7), trackRight(sw.width() - 6, sw.height() / 2 - 7);
    // Each state samples its track at the end away from the thumb: the right end when off, the
    // left end when on.
    const QPoint thumbOff(11, sw.height() / 2), thumbOn(sw.width() - 11, sw.height() / 2);

    sw.setChecked(false);
    QImage img = test::grabImage(&sw);
    EXPECT_EQ(test::pixelAt(img, thumbOff.x(), thumbOff.y()), palette::mutedText.rgba());
    EXPECT_EQ(test::pixelAt(img, trackRight.x(), trackRight.y()), palette::control.rgba());

    // Hovering changes nothing.
    QTest::mouseMove(&sw, sw.rect().center());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&sw, &enter);
    // Compares the whole image with the one taken before the pointer entered, not just the sampled
    // points.
    EXPECT_EQ(test::grabImage(&sw), img);

    sw.setChecked(true);
    img = test::grabImage(&sw);
    EXPECT_EQ(test::pixelAt(img, thumbOn.x(), thumbOn.y()), palette::white.rgba());
    EXPECT_EQ(test::pixelAt(img, trackLeft.x(), trackLeft.y()), palette::accent.rgba());
}

TEST(ThemeWidgets, SliderTrackIsAccentBeforeTheThumbAndControlAfter) {
    test::ensureStudioTheme();
    StudioSlider slider;
    slider.setRange(0, 100);
    // Half of the range puts the thumb at the middle of the 232 pixel width, x = 116, so x = 40
    // falls before it and x = 190 after it.
    slider.setValue(50);
    slider.resize(232, 32);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const QImage img = test::grabImage(&slider);
    const int cy = slider.height() / 2;
    EXPECT_EQ(test::pixelAt(img, 40, cy), palette::accent.rgba());
    EXPECT_EQ(test::pixelAt(img, 190, cy), palette::control.rgba());
    EXPECT_EQ(test::pixelAt(img, slider.width() / 2, cy), palette::white.rgba());
    // With cy = 16, a 4 pixel track covers rows 14 to 17. Row 12 must therefore match row 1, which
    // is plain background.
    EXPECT_EQ(test::pixelAt(img, 40, cy - 4), test::pixelAt(img, 40, 1)); // track is 4 high
}

TEST(StudioWindow, QuickTourShowsItsLinesAndCloses) {
    test::ensureStudioTheme();
    MainScreen screen(testPlatform());
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto* tutorial = test::need<QPushButton>(&screen, "TutorialButton");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->text(), "Tutorial");
    QTest::mouseClick(tutorial, Qt::LeftButton);
    // Looked up straight after the click, so the dialog has to open without a nested exec(), which
    // would keep mouseClick from returning.
    auto* dialog = test::need<QDialog>(&screen, "QuickTour");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(test::need<QLabel>(dialog, "QuickTourTitle")->text(), "Quick tour");
    EXPECT_EQ(test::need<QLabel>(dialog, "QuickTourBody")->text(),
              "1. Load a height map or a standard colour image.\n"
              "2. Adjust photo prep, bump strength and filter scale.\n"
              "3. Compare OpenGL and DirectX output.\n"
              "4. Use the 3D tab to test the surface under a moving light.\n"
              "5. Export the normal or height map as a PNG.\n"
              "\n"
              "Ctrl+Z undoes a setting change, Ctrl+Shift+Z or Ctrl+Y redoes it.\n"
              "Wheel over the normal, material or height view zooms; drag pans (middle button "
              "or Space+drag on the material view). Double-click or 0 fits the view, 1 shows it "
              "at 1:1, + and - zoom; with the view clicked (or reached with Tab) the arrow keys "
              "pan.\n"
              "\n"
              "Roughness and AO maps in the examples are reference inputs; the Maps tab makes AO, "
              "curvature, roughness and ORM maps from your image.");
    EXPECT_EQ(test::need<QLabel>(dialog, "QuickTourBody")->width(), 430);
    EXPECT_EQ(test::pixelAt(test::grabImage(dialog), 4, dialog->height() - 4),
              palette::raised.rgba());
    QPushButton* close = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Close")
            close = b;
    ASSERT_NE(close, nullptr);
    // A text button: the dialog's own colour behind its label, no accent fill.
    const QPoint inside = close->mapTo(dialog, QPoint(3, close->height() / 2));
    EXPECT_EQ(test::pixelAt(test::grabImage(dialog), inside.x(), inside.y()),
              palette::raised.rgba());
    // Attached before the click, because a spy records only signals emitted after it was made.
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
}

TEST(StudioWindow, HeaderSidebarAndSpinnerInThePalette) {
    test::ensureStudioTheme();
    MainScreen screen(testPlatform());
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(test::need<QLabel>(&screen, "Title")->text(), "Veltrane");
    EXPECT_EQ(test::need<QLabel>(&screen, "Subtitle")->text(), "PBR generator & 3D light preview");
    EXPECT_EQ(test::need<QLabel>(&screen, "ToolkitBadge")->text(), "Qt");
    EXPECT_EQ(screen.sidebar()->width(), 340);
    EXPECT_TRUE(test::need<QWidget>(&screen, "StageSpinner")->isVisible());
    const QImage img = test::grabImage(&screen);
    const QPoint inSidebar = screen.sidebar()->mapTo(&screen, QPoint(6, 300)); // margin
    EXPECT_EQ(test::pixelAt(img, inSidebar.x(), inSidebar.y()), palette::surface.rgba());
    // The sidebar is 340 wide, so x = 339 is its last column, where the border is drawn.
    const QPoint sidebarEdge = screen.sidebar()->mapTo(&screen, QPoint(339, 300));
    EXPECT_EQ(test::pixelAt(img, sidebarEdge.x(), sidebarEdge.y()), palette::border.rgba());
    const QPoint inStage = screen.stage()->mapTo(&screen, QPoint(10, 10));
    EXPECT_EQ(test::pixelAt(img, inStage.x(), inStage.y()), palette::background.rgba());
}

TEST(StudioWindow, ANewNoticeReplacesTheOldOneAtOnce) {
    test::ensureStudioTheme();
    MainScreen screen(testPlatform());
    screen.resize(1000, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.state().showMessage("Could not decode that image: the file is empty");
    // A QPointer turns null when its label is deleted, so the old notice can still be asked about
    // after it has been replaced.
    QPointer<QLabel> first = screen.notices().current();
    ASSERT_TRUE(first);
    screen.state().showMessage("Saved brick_normal.png");
    ASSERT_TRUE(screen.notices().current());
    EXPECT_EQ(screen.notices().current()->text(), "Saved brick_normal.png");
    // Directly after the second message the old label may still exist, waiting for deletion, but
    // it must not be visible. The wait that follows gives the event loop time to delete it.
    EXPECT_TRUE(!first || !first->isVisible());
    QTest::qWait(20);
    EXPECT_FALSE(first); // gone for good, it does not come back
    const QRect r = screen.notices().current()->geometry();
    EXPECT_GT(r.top(), screen.height() / 2); // at the bottom of the window
    EXPECT_NEAR(r.center().x(), screen.width() / 2, 2);
}

TEST(StudioProgram, ClosingTheWindowEndsTheEventLoopWithStatusZero) {
    test::ensureStudioTheme();
    // Made with new because WA_DeleteOnClose deletes the window when it closes; a window on the
    // stack would be destroyed twice.
    auto* screen = new MainScreen(testPlatform());
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MainScreen> alive = screen;
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    // The close is delayed so that it happens inside exec(); closing earlier would leave the loop
    // with no window whose closing could end it.
    QTimer::singleShot(50, screen, [screen] { screen->close(); });
    QTimer watchdog; // a bounded wait: a window that does not quit fails instead of hanging
    watchdog.setSingleShot(true);
    // Exit code 3 differs from the expected 0, so a timeout shows up as a failed comparison.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    // Gives a deletion still pending when exec() returns a chance to run before the pointer is
    // checked.
    QTest::qWait(10);
    EXPECT_FALSE(alive);
}

} // namespace
