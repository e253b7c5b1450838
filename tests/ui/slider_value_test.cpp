// Typing a slider's value and resetting it to its default, through double-clicks, keys and the
// row's context menu.
#include "sidebar/slider_row.h"
#include "sidebar/slider_value_editor.h"
#include "sidebar/studio_slider.h"
#include "support/studio_fixture.h"
#include "support/widgets.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace veltrane;

namespace {

// Drives one slider row through real mouse and key events and reads the result back from the
// studio's fields, so the row, its inline editor, the stored setting and undo are checked
// together. The helpers build on each other: a row is found by its label, a double-click on the
// value opens the editor, and typing ends with the key that commits or cancels. A separate table
// checks the number parser alone, without a window.
class SliderValue : public test::StudioFixture {
protected:
    // The slider is found by object name and its parent is taken as the row; the cast gives null
    // if that parent is not a SliderRow.
    SliderRow* row(const QString& label) const {
        return qobject_cast<SliderRow*>(
            test::need<StudioSlider>(screen, QStringLiteral("Slider:") + label)->parentWidget());
    }
    // Double-clicks the row's label on its value (the label's right end) or on its name.
    void doubleClick(SliderRow* r, bool onValue) {
        // Name and value share one label, so the click is placed by text width: 3 pixels inside
        // the text's right end hits the value, 3 pixels from the left the name.
        QLabel* label = r->label();
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        const QPoint at(onValue ? textWidth - 3 : 3, label->height() / 2);
        QTest::mouseDClick(label, Qt::LeftButton, {}, at);
        refresh();
    }
    // Null while the row has no such child, which is why some callers test the pointer before
    // using it.
    QLineEdit* field(SliderRow* r) const {
        return r->findChild<QLineEdit*>(QStringLiteral("SliderValueField"));
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void type(SliderRow* r, const QString& text, int key = Qt::Key_Return) {
        doubleClick(r, /*onValue=*/true);
        QLineEdit* f = field(r);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->isVisible());
        QTest::keyClicks(f, text); // replaces the selected value
        QTest::keyClick(f, Qt::Key(key));
        refresh();
    }
    double strength() const { return fields().generator.bumpStrength; }
};

TEST_F(SliderValue, ATypedValueIsTakenAtTheSlidersDecimalsInsideItsRange) {
    SliderRow* r = row("Bump strength");
    const struct {
        const char* typed;
        double expected; // the value afterwards
        bool stays;      // the field stays open, marked
    } cases[] = {
        {"7.25", 7.3, false},   // one decimal, halves away from zero
        {"0,5", 0.5, false},    // a comma works as the point
        {"10.04", 10.0, false}, // rounds into the range
        {" 3 ", 3.0, false},    {"11", 3.0, true}, {"0.44", 3.0, true},
        {"abc", 3.0, true},     {"  ", 3.0, true}, {"nan", 3.0, true},
    };
    for (const auto& c : cases) {
        // A rejected entry leaves the field open, so it is closed first and each case starts from
        // a fresh double-click.
        if (field(r))
            QTest::keyClick(field(r), Qt::Key_Escape);
        type(r, QString::fromUtf8(c.typed));
        // Rejected cases expect 3.0, the last accepted value: 0.44 rounds to 0.4, below the range,
        // and is refused rather than clamped to 0.5.
        EXPECT_EQ(strength(), c.expected) << c.typed;
        EXPECT_EQ(field(r)->isVisible(), c.stays) << c.typed;
        if (c.stays) {
            EXPECT_EQ(field(r)->toolTip(), "A number from 0.5 to 10.0") << c.typed;
        }
    }
    QTest::keyClick(field(r), Qt::Key_Escape);
    EXPECT_FALSE(field(r)->isVisible());
    EXPECT_EQ(r->text(), "Bump strength: 3.0");
    // Escape keeps the value, whatever was typed.
    type(r, "9", Qt::Key_Escape);
    EXPECT_EQ(strength(), 3.0);
    // Each typed value is one step to undo.
    press(Qt::Key_Z, Qt::ControlModifier);
    // The accepted values ran 7.3, 0.5, 10.0, 3.0, so one undo reaching 10.0 also shows that
    // refused and cancelled entries added no step.
    EXPECT_EQ(strength(), 10.0);
}

TEST_F(SliderValue, TheNameOrTheContextMenuResetsToTheDefault) {
    SliderRow* r = row("Bump strength");
    type(r, "6");
    ASSERT_EQ(strength(), 6.0);
    doubleClick(r, /*onValue=*/false);
    EXPECT_EQ(strength(), 2.5);
    EXPECT_FALSE(field(r) && field(r)->isVisible());

    type(r, "8");
    ASSERT_EQ(strength(), 8.0);
    const QPoint at(r->width() / 2, r->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, r->mapToGlobal(at));
    QApplication::sendEvent(r, &menuEvent);
    refresh();
    auto* menu = test::need<QMenu>(r, QStringLiteral("SliderMenu"));
    // The click below needs the menu on screen and laid out.
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    QAction* reset = menu->actions().at(0);
    EXPECT_EQ(reset->text(), "Reset to default (2.5)");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(reset).center());
    refresh();
    EXPECT_EQ(strength(), 2.5);
    press(Qt::Key_Z, Qt::ControlModifier);
    // The reset is its own undo step, so undo returns to 8.0.
    EXPECT_EQ(strength(), 8.0);
}

TEST(TypedNumber, ReadsWhatPeopleType) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1.5", true, 1.5},    {"1,5", true, 1.5}, {" -2 ", true, -2},
                 {"\u22122", true, -2}, {"1e2", true, 100}, {"", false, 0},
                 {"1.2.3", false, 0},   {"inf", false, 0},  {"12px", false, 0}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(parseTypedNumber(QString::fromUtf8(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            // The value is compared only after a successful parse.
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
