// The choice row that any table of choices can feed: a value picked with the mouse or the keys
// is told once, with its own value; a refresh sets the control and tells nothing.
#include "sidebar/chip.h"
#include "sidebar/choice_row.h"
#include "sidebar/panel.h"
#include "support/studio_window.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltrane;

namespace {

// Values out of order and apart, so a row that told the index would be caught.
constexpr ChoiceOption kGrains[] = {
    {30, "Fine", "fine"}, {10, "Medium", "medium"}, {20, "Coarse", "coarse"}};
int grain = 30;

ChoiceSetting setting(ChoiceLook look) {
    return {"grain",
            "Grain",
            "How coarse the grain is",
            kGrains,
            [](const Settings&) { return grain; },
            [](Settings&, int v) { grain = v; },
            SettingGroup::Generator,
            FollowUp::NormalPreview,
            look,
            nullptr,
            nullptr,
            nullptr};
}

struct Shown {
    Panel panel{QStringLiteral("Test")};
    ChoiceSetting def;
    ChoiceRow* row;
    explicit Shown(ChoiceLook look)
        : def(setting(look))
        , row(new ChoiceRow(def, &panel, [this](QWidget* w) { panel.add(w); })) {
        panel.resize(320, 200);
        panel.show();
    }
};

TEST(ChoiceRow, ChipsTellTheClickedValueAndARefreshTellsNothing) {
    test::ensureStudioTheme();
    Shown shown(ChoiceLook::Chips);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.panel));
    QSignalSpy chosen(shown.row, &ChoiceRow::chosen);
    const auto chips = shown.panel.findChildren<Chip*>();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[2]->text(), "Coarse");
    EXPECT_EQ(chips[2]->toolTip(), "How coarse the grain is");
    EXPECT_NE(test::needWhere<QLabel>(
                  &shown.panel, [](QLabel* l) { return l->text() == "Grain"; }, "the title"),
              nullptr);
    QTest::mouseClick(chips[2], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 20);

    shown.row->setValue(10);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(chips[0]->selected());
    EXPECT_TRUE(chips[1]->selected());
    EXPECT_FALSE(chips[2]->selected());
}

TEST(ChoiceRow, TheDropDownTellsTheValueOfTheEntryPickedWithTheKeys) {
    test::ensureStudioTheme();
    Shown shown(ChoiceLook::DropDown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.panel));
    QSignalSpy chosen(shown.row, &ChoiceRow::chosen);
    auto* box = test::need<QComboBox>(&shown.panel, QStringLiteral("Grain"));
    EXPECT_EQ(box->toolTip(), "How coarse the grain is");
    shown.row->setValue(20);
    EXPECT_EQ(box->currentText(), "Coarse");
    EXPECT_EQ(chosen.count(), 0);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 10);
}

} // namespace
