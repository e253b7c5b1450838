// "Keep transparency" in the studio: the switch as a user reads and clicks it in the Export panel,
// and the hand-made sprite dropped on the real window (real GPU), shown over the checkerboard and
// saved through the real save dialog with its alpha, at 8 and 16 bits.
#include "main_screen.h"
#include "notice_host.h"
#include "platform/files/file_history.h"
#include "sidebar/panel.h"
#include "sidebar/switch_row.h"
#include "sidebar/toggle_switch.h"
#include "stage/framed_canvas.h"
#include "stage/view_canvas.h"
#include "support/file_drops.h"
#include "support/files.h"
#include "support/loaded.h"
#include "support/modal.h"
#include "support/studio_fixture.h"
#include "support/studio_window.h"
#include "support/wait.h"
#include "support/widgets.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

// 16×12: columns 0-4 fully transparent, 5-10 at alpha 128, 11-15 opaque, the top row opaque.
const QString kSprite = QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/sprite_alpha.png");

class KeepAlphaSwitch : public test::StudioFixture {};

// Its label, default and texts are the ones a user reads; it lives in the Export panel, a click
// turns it off, and Ctrl+Z brings it back, saying so.
TEST_F(KeepAlphaSwitch, ShowsInTheExportPanelOnByDefaultAndUndoes) {
    SwitchRow* row = switchRow(QStringLiteral("Keep transparency"));
    Panel* panel = nullptr;
    for (QWidget* w = row; w && !panel; w = w->parentWidget())
        panel = qobject_cast<Panel*>(w);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title(), "Export");
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_EQ(row->subtitle(), "Maps keep the source's alpha");
    EXPECT_TRUE(fields().output.keepAlpha);

    auto* scroll = test::need<QScrollArea>(screen, QStringLiteral("SidebarScroll"));
    scroll->ensureWidgetVisible(row);
    refresh();
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    refresh();
    EXPECT_FALSE(fields().output.keepAlpha);
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(row->subtitle(), "Every map opaque");

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(fields().output.keepAlpha);
    EXPECT_TRUE(row->toggle()->isChecked());
    ASSERT_TRUE(screen->notices().current());
    EXPECT_EQ(screen->notices().current()->text(), "Undo: Keep transparency off → on");
}

// The window with the real renderer and the real file dialogs.
class KeepAlphaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::ensureStudioTheme();
        Platform p = makeDefaultPlatform();
        p.history = makeMemoryFileHistory();
        screen = std::make_unique<MainScreen>(p);
        screen->resize(1280, 800);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const StudioFields& f = screen->state().fields();
                return f.shadersReady() && f.imageName == QStringLiteral("Brick height") && !f.busy;
            },
            30000));
    }
    const StudioFields& fields() const { return screen->state().fields(); }
    // The normal view as the window shows it (the canvas over the viewport's checkerboard).
    QImage view() {
        test::settle(30);
        QWidget* canvas = screen->framedCanvas()->canvas();
        const QRect area(canvas->mapTo(screen.get(), QPoint(0, 0)), canvas->size());
        return screen->grab(area).toImage();
    }
    void clickSwitch(const QString& title) {
        auto* toggle = test::need<ToggleSwitch>(*screen, QStringLiteral("Switch:") + title);
        auto* scroll = test::need<QScrollArea>(*screen, QStringLiteral("SidebarScroll"));
        scroll->ensureWidgetVisible(toggle);
        test::settle(10);
        QTest::mouseClick(toggle, Qt::LeftButton);
        test::settle(10);
    }
    // Clicks the export button and answers the real save dialog with `path` and Return.
    void saveThroughTheDialog(const char* button, const QString& path) {
        bool seen = false;
        test::whenModal<QFileDialog>(
            [&](QFileDialog* d) {
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(edit);
                edit->setText(path); // set rather than typed: the completer would take the Return
                QTest::keyClick(edit, Qt::Key_Return);
            },
            &seen);
        auto* b = screen->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_TRUE(b);
        auto* scroll = test::need<QScrollArea>(*screen, QStringLiteral("SidebarScroll"));
        scroll->ensureWidgetVisible(b);
        test::settle(10);
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return seen; }, 20000)) << "no save dialog came";
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path) && !fields().busy; }, 20000));
    }

    QTemporaryDir dir;
    std::unique_ptr<MainScreen> screen;
};

// The colours of the view's part under the sprite's clear columns (inside the left 5 of 16, below
// the top row; the sprite fills the view, both being 4:3).
QSet<QRgb> clearPartColours(const QImage& view) {
    QSet<QRgb> colours;
    for (int y = view.height() / 6; y < view.height() * 9 / 10; ++y)
        for (int x = 8; x < view.width() * 3 / 10; ++x) // clear of the frame's rounded border
            colours.insert(view.pixel(x, y));
    return colours;
}

// Whether that part repeats every two 22-pixel cells across and changes from one cell to the next:
// the checkerboard's pattern.
bool isChequered(const QImage& view) {
    const int y = view.height() / 2;
    bool changes = false;
    for (int x = 8; x + 44 < view.width() * 3 / 10; ++x) {
        if (view.pixel(x, y) != view.pixel(x + 44, y))
            return false;
        changes |= view.pixel(x, y) != view.pixel(x + 22, y);
    }
    return changes;
}

// The alpha of a saved map at the sprite's three kinds of column, row 5.
std::array<int, 3> alphas(const QString& path) {
    const QImage png = QImage(path).convertToFormat(QImage::Format_RGBA64);
    const auto at = [&](int x) {
        return int(reinterpret_cast<const std::uint16_t*>(png.constScanLine(5))[4 * x + 3]);
    };
    return {at(2), at(7), at(13)};
}

TEST_F(KeepAlphaWindow, ADroppedSpriteShowsOverTheCheckerboardAndSavesItsAlpha) {
    // A long name with spaces and punctuation, dropped on the stage.
    const QString name = QStringLiteral("hero sprite — walk cycle (frame 03), final.png");
    const QString input = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(kSprite, input));
    ASSERT_TRUE(test::dropFile(screen.get(), screen->stage()->mapTo(screen.get(), QPoint(200, 200)),
                               input));
    ASSERT_TRUE(test::waitUntil(
        [&] { return fields().imageName == name && fields().heightImage && !fields().busy; },
        30000));

    // Where the sprite is clear the checkerboard shows through the normal map, and not without
    // the switch.
    const QImage kept = view();
    clickSwitch(QStringLiteral("Keep transparency"));
    ASSERT_FALSE(fields().output.keepAlpha);
    const QImage opaque = view();
    ASSERT_EQ(kept.size(), opaque.size());
    EXPECT_EQ(clearPartColours(kept).size(), 2); // the checkerboard's two
    EXPECT_TRUE(isChequered(kept));
    EXPECT_GT(clearPartColours(opaque).size(), 2); // the normal map's colours
    EXPECT_FALSE(isChequered(opaque));
    clickSwitch(QStringLiteral("Keep transparency"));
    ASSERT_TRUE(fields().output.keepAlpha);
    EXPECT_EQ(view(), kept);

    // Saved through the real dialog: RGBA and grey with alpha, 8 bits for the 8-bit sprite.
    const QString normal = dir.filePath(QStringLiteral("sprite normal.png"));
    saveThroughTheDialog("ExportNormal", normal);
    QByteArray bytes = test::readAll(normal);
    ASSERT_GT(bytes.size(), 26);
    EXPECT_EQ(int(uchar(bytes[24])), 8);
    EXPECT_EQ(int(uchar(bytes[25])), 6);
    EXPECT_EQ(alphas(normal), (std::array<int, 3>{0, 128 * 257, 65535}));
    const QString height = dir.filePath(QStringLiteral("sprite height.png"));
    saveThroughTheDialog("ExportHeight", height);
    bytes = test::readAll(height);
    EXPECT_EQ(int(uchar(bytes[25])), 4);
    EXPECT_EQ(alphas(height), (std::array<int, 3>{0, 128 * 257, 65535}));

    // At 16 bits the same alpha, in 16-bit samples.
    clickSwitch(QStringLiteral("Export 16-bit"));
    ASSERT_TRUE(fields().export16Bit);
    const QString deep = dir.filePath(QStringLiteral("sprite normal 16.png"));
    saveThroughTheDialog("ExportNormal", deep);
    bytes = test::readAll(deep);
    EXPECT_EQ(int(uchar(bytes[24])), 16);
    EXPECT_EQ(int(uchar(bytes[25])), 6);
    EXPECT_EQ(alphas(deep), (std::array<int, 3>{0, 128 * 257, 65535}));

    // Switched off, the file is opaque RGB.
    clickSwitch(QStringLiteral("Keep transparency"));
    const QString flat = dir.filePath(QStringLiteral("sprite normal opaque.png"));
    saveThroughTheDialog("ExportNormal", flat);
    bytes = test::readAll(flat);
    EXPECT_EQ(int(uchar(bytes[25])), 2);
}

} // namespace
