// The sidebar under the input an artist gives it: wheel turns over every control, long file
// names, small windows, and controls that must stay where the pointer left them.
#include "elided_label.h"
#include "header/status_pill.h"
#include "palette.h"
#include "sidebar/example_grid.h"
#include "sidebar/wheel_guard.h"
#include "stage/busy_veil.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/tab_strip.h"
#include "stage/viewport.h"
#include "support/fake_dialogs.h"
#include "support/png_bytes.h"
#include "support/studio_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

using namespace veltrane;

namespace {

// Every setting the sidebar can change, for comparing before and after; the light's position is
// left out, since it moves by itself on the lit tabs.
std::pair<Settings, Tab> settings(const StudioFields& f) {
    Settings s = f;
    s.lighting.lightPosition = {};
    return {s, f.activeTab};
}

class SidebarWheel : public test::StudioFixture {
protected:
    QScrollBar* bar() const { return screen->sidebarScroll()->verticalScrollBar(); }
    void scrollToEnd() {
        for (int i = 0; i < 100 && bar()->value() < bar()->maximum(); ++i)
            turnOver(screen->sidebarScroll()->viewport(), -1, kFlick, QPoint(4, 4));
    }
    // Scrolls the list so that `w` stands in the middle of it, or as near as the list goes.
    void centreInList(QWidget* w) {
        QWidget* column = screen->sidebarScroll()->widget();
        const int y = w->mapTo(column, w->rect().center()).y();
        bar()->setValue(y - screen->sidebarScroll()->viewport()->height() / 2);
        refresh();
    }

    // Gaps between wheel turns: one hand turning the wheel on, and a turn after a pause, when
    // the list has stopped scrolling.
    static constexpr int kFlick = 16;
    static constexpr int kPause = 1000;
    static_assert(kPause > int(WheelGuard::kScrollPauseMs) && kFlick < 200);

    // A wheel turn of one notch at the centre of `target`, `gapMs` after the last input event,
    // delivered to the widget under that point as the window system would. Timestamps run on
    // QTest's clock of input events, as its clicks and key presses do, so they only increase.
    // Up is positive.
    void turnOver(QWidget* target, int notches, int gapMs = kPause,
                  std::optional<QPoint> at = std::nullopt) {
        const QPoint global = target->mapToGlobal(at.value_or(target->rect().center()));
        QWidget* under = QApplication::widgetAt(global);
        if (!under || !screen->isAncestorOf(under))
            under = screen->childAt(screen->mapFromGlobal(global));
        ASSERT_NE(under, nullptr) << target->objectName().toStdString();
        QWheelEvent e(under->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QTest::lastMouseTimestamp += gapMs;
        e.setTimestamp(ulong(QTest::lastMouseTimestamp));
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::sendEvent(under, &e);
        refresh();
    }

    // Every visible widget of the sidebar's panels that takes input.
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> out;
        for (QWidget* w : screen->sidebarScroll()->widget()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(screen.get()) || w->width() == 0)
                continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                qobject_cast<QComboBox*>(w) || qobject_cast<SwitchRow*>(w))
                out.push_back(w);
        }
        return out;
    }
};

TEST_F(SidebarWheel, TurnsOverEveryControlOfEveryPanelScrollTheListAndChangeNothing) {
    screen->resize(1366, 768);
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    ASSERT_TRUE(screen->state().fields().photoPrep.enabled);
    for (int tab : {0, 1, 2, 3}) {
        selectTab(Tab(tab));
        screen->setFocus(); // no control of the sidebar has keyboard focus
        const auto before = settings(screen->state().fields());
        const std::vector<QWidget*> all = controls();
        ASSERT_GT(all.size(), 30u) << "tab " << tab;
        ASSERT_GT(bar()->maximum(), 0) << "the list must be able to scroll";
        for (QWidget* w : all) {
            centreInList(w);
            const int value = bar()->value();
            // Toward the end the list can still move to. After a pause, so the list is not
            // scrolling: only the control's want of focus keeps the wheel from it.
            const int notches = value >= bar()->maximum() ? 1 : -1;
            turnOver(w, notches, kPause);
            const QString name = w->metaObject()->className() + QStringLiteral(" ") +
                                 w->objectName() + QStringLiteral(" tab ") + QString::number(tab);
            EXPECT_EQ(settings(screen->state().fields()), before) << name.toStdString();
            if (notches < 0)
                EXPECT_GT(bar()->value(), value) << name.toStdString();
            else
                EXPECT_LT(bar()->value(), value) << name.toStdString();
        }
    }
}

TEST_F(SidebarWheel, AFocusedControlTakesTheWheelOnlyWhenTheListIsNotScrolling) {
    screen->resize(1366, 768);
    selectTab(Tab::Material);
    SliderRow* strength = slider("Bump strength");
    auto* source = screen->findChild<QComboBox*>(QStringLiteral("HeightSource"));
    EXPECT_NE(source->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus); // the wheel gives no focus
    centreInList(strength);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));

    // The list is scrolling and the focused slider passes under the pointer: still the list's.
    strength->slider()->setFocus();
    turnOver(screen->sidebarScroll()->viewport(), -1, kPause, QPoint(4, 4)); // in the margin
    const int value = bar()->value();
    EXPECT_GT(value, 0);
    turnOver(strength->slider(), 1, 200);
    EXPECT_EQ(screen->state().fields().generator.bumpStrength, 2.5);
    EXPECT_LT(bar()->value(), value);

    // After a pause, the focused slider takes the wheel.
    turnOver(strength->slider(), 1, 1800);
    EXPECT_GT(screen->state().fields().generator.bumpStrength, 2.5);
    source->setFocus();
    turnOver(source, -1, 2000);
    EXPECT_EQ(screen->state().fields().generator.heightSource, Channel::Red);
}

// --- Long file names --------------------------------------------------------------------------

class LongName : public test::StudioFixture {
protected:
    void adjustPlatform(Platform& p) override {
        dialogs->openAnswer = std::optional(PickedFile{name, test::solidPng(64, 32), {}});
        p.dialogs = dialogs;
    }
    // 200 characters, as a scanner or a texture site may name a file.
    const QString name = QString(100, 'T') + QStringLiteral("_Rock_Cliff_Mossy_Wet_") +
                         QString(200 - 100 - 22 - 4, 'x') + QStringLiteral(".png");
    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
};

TEST_F(LongName, EveryControlStaysInsideTheSidebarAndTheNameIsCut) {
    ASSERT_EQ(name.size(), 200);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("LoadImage")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->state().fields().imageName == name && !screen->state().fields().busy;
    }));
    QTest::mouseClick(switchRow("Enable photo prep")->toggle(), Qt::LeftButton);
    refresh();
    QWidget* viewport = screen->sidebarScroll()->viewport();
    QWidget* column = screen->sidebarScroll()->widget();
    for (int tab : {0, 1, 2, 3}) {
        selectTab(Tab(tab));
        EXPECT_LE(column->width(), viewport->width()) << "tab " << tab;
        for (QWidget* w : column->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(screen.get()))
                continue;
            const QRect r(w->mapTo(column, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << w->metaObject()->className() << " tab " << tab;
            // Nothing needs more width than it has: a text is cut with "…", never clipped.
            EXPECT_LE(w->minimumSizeHint().width(), w->width())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
            EXPECT_LE(r.right(), viewport->width() - 1)
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " tab "
                << tab;
        }
        // The badge of the lit tabs carries the name: cut to the viewport too.
        EXPECT_LE(screen->badge()->width(), screen->badge()->parentWidget()->width() - 24);
    }
    auto* info = screen->findChild<ElidedLabel*>(QStringLiteral("SourceInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fullText(), name + QStringLiteral(" · 64 × 32"));
    EXPECT_TRUE(info->elided());
    EXPECT_TRUE(info->text().contains(QStringLiteral("…")));
    EXPECT_TRUE(info->text().endsWith(QStringLiteral(".png · 64 × 32"))); // the size stays seen
    EXPECT_EQ(info->toolTip(), info->fullText());
    selectTab(Tab::Material);
    EXPECT_TRUE(screen->badge()->displayedText().contains(QStringLiteral("…")));
    EXPECT_LE(screen->statusPill()->width(), 280);
}

// --- The list keeps still -----------------------------------------------------------------------

class SidebarPlace : public SidebarWheel {
protected:
    // Where `w` stands in the list's visible part.
    int onScreen(QWidget* w) const {
        return w->mapTo(screen->sidebarScroll()->viewport(), QPoint()).y();
    }
    bool inView(QWidget* w) const {
        const int y = onScreen(w);
        return w->isVisible() && y >= 0 &&
               y + w->height() <= screen->sidebarScroll()->viewport()->height();
    }
    Panel* panel(const QString& title) const {
        for (Panel* p : screen->findChildren<Panel*>())
            if (p->title() == title)
                return p;
        return nullptr;
    }
};

TEST_F(SidebarPlace, GoingToTheHeightTabAndBackKeepsLightingAndExportInView) {
    screen->resize(1366, 768);
    QTest::mouseClick(screen->tabs()->button(1), Qt::LeftButton);
    refresh();
    scrollToEnd();
    ASSERT_EQ(bar()->value(), bar()->maximum());
    ASSERT_TRUE(inView(panel("Lighting preview")));
    const int exportAt = onScreen(panel("Export"));
    QTest::mouseClick(screen->tabs()->button(3), Qt::LeftButton);
    refresh();
    EXPECT_EQ(onScreen(panel("Export")), exportAt);
    QTest::mouseClick(screen->tabs()->button(1), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(inView(panel("Lighting preview")));
    EXPECT_TRUE(inView(panel("Export")));
    EXPECT_EQ(onScreen(panel("Export")), exportAt);
}

TEST_F(SidebarPlace, PhotoPrepSwitchStaysUnderThePointer) {
    screen->resize(1366, 768);
    ToggleSwitch* toggle = switchRow("Enable photo prep")->toggle();
    for (bool scrolledToEnd : {false, true}) {
        for (int click = 0; click < 2; ++click) {
            if (scrolledToEnd) {
                // As far down as the switch can be seen.
                scrollToEnd();
                screen->sidebarScroll()->ensureWidgetVisible(toggle, 0, 20);
                refresh();
            } else
                centreInList(toggle);
            const int before = onScreen(toggle);
            QTest::mouseClick(toggle, Qt::LeftButton);
            // The panels' layouts settle over several turns of the event loop, more of them on a
            // loaded machine; only where the switch ends up counts.
            test::waitUntil([&] { return onScreen(toggle) == before; }, 2000);
            EXPECT_EQ(onScreen(toggle), before) << "end " << scrolledToEnd << " click " << click;
        }
    }
    EXPECT_FALSE(screen->state().fields().photoPrep.enabled);
}

TEST_F(SidebarPlace, TheListEndsWithItsGap) {
    scrollToEnd();
    QWidget* column = screen->sidebarScroll()->widget();
    Panel* last = panel("Export");
    const int gap = column->height() - last->mapTo(column, QPoint()).y() - last->height();
    EXPECT_EQ(gap, 16 + 10); // the list's inner spacing, then its end gap
}

// --- Small windows ----------------------------------------------------------------------------

TEST_F(SidebarPlace, FoldedExampleGridsLetTheControlsFitALaptopScreen) {
    screen->resize(1366, 768);
    refresh();
    SliderRow* strength = slider("Bump strength");
    EXPECT_FALSE(inView(strength)); // below sixteen tiles
    for (int i = 0; i < 2; ++i) {
        auto* head = screen->findChild<QAbstractButton*>(QStringLiteral("ExamplesHead%1").arg(i));
        ASSERT_NE(head, nullptr);
        const int before = onScreen(head);
        QTest::mouseClick(head, Qt::LeftButton);
        refresh();
        EXPECT_EQ(onScreen(head), before); // the head stays under the pointer
        EXPECT_TRUE(screen->state().fields().examplesFolded[i]);
    }
    for (const auto* g : screen->findChildren<ExampleGrid*>())
        EXPECT_FALSE(g->isVisible());
    bar()->setValue(0);
    refresh();
    EXPECT_TRUE(inView(strength));
    // Kept while the session lasts, whatever the tab.
    selectTab(Tab::Height);
    selectTab(Tab::Normal);
    EXPECT_TRUE(screen->state().fields().examplesFolded[0]);
    EXPECT_FALSE(screen->findChildren<ExampleGrid*>().front()->isVisible());
    // And unfolded again by the keyboard.
    auto* head = screen->findChild<QAbstractButton*>(QStringLiteral("ExamplesHead0"));
    head->setFocus();
    QTest::keyClick(head, Qt::Key_Space);
    refresh();
    EXPECT_FALSE(screen->state().fields().examplesFolded[0]);
    EXPECT_TRUE(screen->findChildren<ExampleGrid*>().front()->isVisible());
}

class SmallWindow : public test::StudioFixture {
protected:
    QSize windowSize() const override { return {960, 600}; }
};

TEST_F(SmallWindow, NoTabClipsItsLabel) {
    ASSERT_EQ(screen->size(), QSize(960, 600));
    QWidget* stage = screen->stage();
    for (int i = 0; i < 4; ++i) {
        TabButton* tab = screen->tabs()->button(i);
        const int text = tab->fontMetrics().horizontalAdvance(tab->text());
        EXPECT_GE(tab->width(), text + 12) << tab->text().toStdString();
        const QRect r(tab->mapTo(stage, QPoint()), tab->size());
        EXPECT_LE(r.right(), stage->width()) << tab->text().toStdString();
    }
}

// --- Looks ------------------------------------------------------------------------------------

TEST_F(SidebarPlace, KeyboardFocusOnATileIsAsClearAsOnAChip) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* tile = screen->findChild<ExampleTile*>(QStringLiteral("Tile:Noise height"));
    ASSERT_TRUE(tile && !tile->selected());
    centreInList(tile);
    const QPoint edge(tile->width() / 2, 1); // on the tile's border line
    const QRgb before = test::pixelAt(test::grabImage(tile), edge.x(), edge.y());
    tile->setFocus(Qt::TabFocusReason);
    refresh();
    ASSERT_TRUE(tile->hasFocus());
    EXPECT_EQ(test::pixelAt(test::grabImage(tile), edge.x(), edge.y()), palette::focusRing.rgba());
    EXPECT_NE(before, palette::focusRing.rgba());
}

} // namespace
