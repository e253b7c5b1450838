// Keyboard focus in the real window: every stop that Tab reaches shows a ring in the focus colour,
// the sidebar's list is no stop of its own, and a focused control reads apart from a selected one.
#include "palette.h"
#include "sidebar/example_tile.h"
#include "stage/framed_canvas.h"
#include "stage/tab_button.h"
#include "stage/tab_strip.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <set>

using namespace veltrane;

namespace {

// Near the focus colour: its core pixels, not the ring's antialiased rim.
bool ringColour(QRgb c) {
    const QColor ring = palette::focusRing;
    return std::abs(qRed(c) - ring.red()) <= 16 && std::abs(qGreen(c) - ring.green()) <= 16 &&
           std::abs(qBlue(c) - ring.blue()) <= 16;
}

int ringPixels(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += ringColour(rgb.pixel(x, y));
    return n;
}

class Focus : public test::StudioFixture {
protected:
    void activate() {
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    }
    void tab() {
        QApplication::setActiveWindow(screen.get());
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : screen.get(), Qt::Key_Tab);
        refresh();
    }
    static std::string name(QWidget* w) {
        return (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                w->objectName() + QLatin1Char(' ') + w->property("text").toString())
            .toStdString();
    }
};

TEST_F(Focus, EveryStopThatTabReachesShowsARing) {
    activate();
    // At start the window holds the keys: no control shows a ring before the user picks one.
    EXPECT_EQ(QApplication::focusWidget(), screen.get());
    std::vector<QWidget*> stops;
    std::map<QWidget*, int> focusedRing;
    for (int i = 0; i < 400; ++i) {
        tab();
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (!stops.empty()) {
            // The one left behind, now without the focus: its ring is gone.
            QWidget* left = stops.back();
            const int after = ringPixels(left->grab().toImage());
            EXPECT_GE(focusedRing[left] - after, 30) << name(left);
        }
        if (!stops.empty() && w == stops.front())
            break;
        ASSERT_FALSE(qobject_cast<QAbstractScrollArea*>(w)) << "an invisible stop: " << name(w);
        ASSERT_FALSE(qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            << "a list's viewport as a stop: " << name(w);
        ASSERT_TRUE(w->isVisible()) << name(w);
        ASSERT_FALSE(focusedRing.count(w)) << "reached twice before the first again: " << name(w);
        focusedRing[w] = ringPixels(w->grab().toImage());
        stops.push_back(w);
    }
    ASSERT_EQ(QApplication::focusWidget(), stops.front()) << "Tab never came round";
    // The stops a user expects on the way: the tabs, the tiling switch, the view, the sidebar's
    // chips, sliders, switches and buttons.
    std::set<std::string> kinds;
    for (QWidget* w : stops)
        kinds.insert(w->metaObject()->className());
    for (const char* kind :
         {"veltrane::TabButton", "veltrane::TileToggle", "veltrane::FramedCanvas", "veltrane::Chip",
          "veltrane::StudioSlider", "veltrane::ToggleSwitch", "QPushButton", "QComboBox",
          "veltrane::ExampleTile"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
}

TEST_F(Focus, AFocusedTileReadsApartFromTheSelectedOne) {
    activate();
    const auto tiles = screen->findChildren<ExampleTile*>();
    ExampleTile* selected = nullptr;
    ExampleTile* other = nullptr;
    for (ExampleTile* t : tiles)
        (t->selected() ? selected : other) = t;
    ASSERT_TRUE(selected && other);
    ASSERT_EQ(selected->size(), other->size());
    screen->tabs()->button(0)->setFocus(Qt::TabFocusReason);
    refresh();
    const QImage plain = other->grab().toImage();
    const QImage chosen = selected->grab().toImage();
    other->setFocus(Qt::TabFocusReason);
    refresh();
    const QImage focused = other->grab().toImage();

    const int mid = other->height() / 2;
    // The outer edge: the focus ring on the focused tile, never on the selected one.
    EXPECT_EQ(test::pixelAt(focused, 1, mid), palette::focusRing.rgba());
    EXPECT_EQ(test::pixelAt(focused, other->width() - 2, mid), palette::focusRing.rgba());
    EXPECT_FALSE(ringColour(test::pixelAt(chosen, 1, mid)));
    EXPECT_EQ(ringPixels(chosen), 0);
    // The selection is seen: a glow of the accent beside the picture where a plain tile shows the
    // sidebar, and an accent edge on the picture's rim.
    const QRgb glow = test::pixelAt(chosen, 3, mid), bare = test::pixelAt(plain, 3, mid);
    EXPECT_NE(glow, bare);
    EXPECT_GT(qBlue(glow) - qRed(glow), qBlue(bare) - qRed(bare) + 40);
    EXPECT_EQ(test::pixelAt(chosen, 5, mid), palette::accent.rgba());
    // And the focused one shows no selection: its rim is the plain tile's.
    EXPECT_EQ(test::pixelAt(focused, 5, mid), test::pixelAt(plain, 5, mid));
}

TEST_F(Focus, AFilledButtonShowsAClearRing) {
    activate();
    auto* load = test::needWhere<QPushButton>(
        screen.get(), [](QPushButton* b) { return b->text() == QStringLiteral("Load image"); },
        QStringLiteral("\"Load image\""));
    ASSERT_FALSE(load->property("variant").isValid()); // the filled look
    const QSize size = load->size();
    const QImage before = load->grab().toImage();
    load->setFocus(Qt::TabFocusReason);
    refresh();
    const QImage after = load->grab().toImage();
    EXPECT_EQ(load->size(), size); // the ring takes the padding's room, nothing moves
    // Two pixels of the focus colour along the straight edges, over the accent fill.
    for (const QPoint at :
         {QPoint(size.width() / 2, 0), QPoint(size.width() / 2, 1), QPoint(0, size.height() / 2),
          QPoint(size.width() - 1, size.height() / 2),
          QPoint(size.width() / 2, size.height() - 1)}) {
        EXPECT_EQ(test::pixelAt(after, at.x(), at.y()), palette::focusRing.rgba())
            << at.x() << "," << at.y();
        EXPECT_NE(test::pixelAt(before, at.x(), at.y()), palette::focusRing.rgba());
    }
    // Inside the ring the fill is the accent still.
    EXPECT_EQ(test::pixelAt(after, 6, size.height() / 2), palette::accent.rgba());
}

} // namespace
