// The choice rows of the settings table: what the sidebar, the command line and the settings file
// read from them, written out here as the studio shows them.
#include "settings/settings_table.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace veltrane;

namespace {

struct Option {
    int value;
    const char* label;
    const char* word;
};

struct ChoiceCase {
    const char* key;
    const char* label;
    const char* tip;
    ChoiceLook look;
    const char* cliName;
    std::vector<Option> options;
    int defaultValue;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.key;
}

class ChoiceRows : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceRows, SayWhatTheStudioAndTheCommandLineShow) {
    const ChoiceCase& c = GetParam();
    const ChoiceSetting* row = findChoiceSetting(QString::fromUtf8(c.key));
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->label, c.label);
    EXPECT_STREQ(row->tip, c.tip);
    EXPECT_EQ(row->look, c.look);
    EXPECT_STREQ(row->cliName, c.cliName);
    EXPECT_EQ(row->group, SettingGroup::Generator);
    EXPECT_EQ(row->followUp, FollowUp::NormalPreview);
    EXPECT_EQ(row->defaultValue(), c.defaultValue);
    ASSERT_EQ(row->options.size(), c.options.size());
    for (std::size_t i = 0; i < c.options.size(); ++i) {
        SCOPED_TRACE(c.options[i].word);
        EXPECT_EQ(row->options[i].value, c.options[i].value);
        EXPECT_STREQ(row->options[i].label, c.options[i].label);
        EXPECT_STREQ(row->options[i].word, c.options[i].word);
        // Each option reaches the settings and comes back through the same row.
        Settings s;
        row->set(s, c.options[i].value);
        EXPECT_EQ(row->get(s), c.options[i].value);
        EXPECT_EQ(row->current(s), &row->options[i]);
        EXPECT_EQ(row->optionOfWord(QString::fromUtf8(c.options[i].word)), &row->options[i]);
        EXPECT_EQ(row->optionOfWord(QString::fromUtf8(c.options[i].word).toUpper(), true),
                  &row->options[i]);
    }
    EXPECT_FALSE(row->optionOfWord(QStringLiteral("purple"), true));
    EXPECT_FALSE(row->option(99));
    Settings odd;
    row->set(odd, 99);
    EXPECT_FALSE(row->current(odd));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceRows,
    ::testing::Values(ChoiceCase{"height-source",
                                 "Height source",
                                 "Which channel of the image carries height",
                                 ChoiceLook::DropDown,
                                 "channel",
                                 {{0, "Luminance", "luminance"},
                                  {1, "Red channel", "red"},
                                  {2, "Green channel", "green"},
                                  {3, "Blue channel", "blue"},
                                  {4, "Alpha channel", "alpha"}},
                                 0},
                      ChoiceCase{
                          "kernel",
                          "Detail filter scale",
                          "Sobel kernel size: larger kernels give softer normals",
                          ChoiceLook::Chips,
                          "kernel",
                          {{1, "Fine 3×3", "3"}, {2, "Medium 5×5", "5"}, {3, "Soft 7×7", "7"}},
                          1}),
    [](const auto& info) { return std::string(info.param.cliName); });

struct FollowUpCase {
    const char* name;
    void (*change)(Settings&);
    FollowUp followUp;
};

void PrintTo(const FollowUpCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeFollowUp : public ::testing::TestWithParam<FollowUpCase> {};

// What an undo, a redo or a reset reruns after it: the generator's settings remake the normals,
// photo prep's settings rerun the filter (whose run remakes the normals too), the views' own
// settings and the surface maps' nothing.
TEST_P(ChangeFollowUp, ComesFromTheRowsThatChanged) {
    Settings to;
    GetParam().change(to);
    EXPECT_EQ(followUpOfChange(Settings{}, to), GetParam().followUp);
    EXPECT_EQ(followUpOfChange(to, Settings{}), GetParam().followUp);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeFollowUp,
    ::testing::Values(FollowUpCase{"nothing", [](Settings&) {}, FollowUp::None},
                      FollowUpCase{"light_moved",
                                   [](Settings& s) {
                                       s.lighting.lightPosition = {0.1, 0.2};
                                   },
                                   FollowUp::None},
                      FollowUpCase{"strength", [](Settings& s) { s.generator.bumpStrength = 4; },
                                   FollowUp::NormalPreview},
                      FollowUpCase{"kernel", [](Settings& s) { s.generator.kernel = Kernel::Soft; },
                                   FollowUp::NormalPreview},
                      FollowUpCase{"height_source",
                                   [](Settings& s) { s.generator.heightSource = Channel::Red; },
                                   FollowUp::NormalPreview},
                      FollowUpCase{"seamless", [](Settings& s) { s.generator.seamless = true; },
                                   FollowUp::NormalPreview},
                      FollowUpCase{"photo_prep_on", [](Settings& s) { s.photoPrep.enabled = true; },
                                   FollowUp::PhotoPrep},
                      FollowUpCase{"smoothing", [](Settings& s) { s.photoPrep.smoothing = 0.5; },
                                   FollowUp::PhotoPrep},
                      FollowUpCase{"smoothing_and_kernel",
                                   [](Settings& s) {
                                       s.photoPrep.smoothing = 0.5;
                                       s.generator.kernel = Kernel::Medium;
                                   },
                                   FollowUp::PhotoPrep},
                      FollowUpCase{"views_and_maps",
                                   [](Settings& s) {
                                       s.lighting.shininess = 64;
                                       s.lighting.autoRotate = false;
                                       s.heightView.invert = true;
                                       s.heightView.depthExponent = 2;
                                       s.maps.ao.radius = 3;
                                       s.maps.orm.metallic = 1;
                                       s.maps.roughness.invert = true;
                                   },
                                   FollowUp::None},
                      FollowUpCase{"views_and_strength",
                                   [](Settings& s) {
                                       s.lighting.shininess = 64;
                                       s.generator.bumpStrength = 9;
                                   },
                                   FollowUp::NormalPreview}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings file keeps every row under its key: no two rows may share one.
TEST(SettingsTable, EveryKeyIsOnce) {
    std::set<std::string> keys;
    for (const NumberSetting& row : numberSettings())
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    for (const SwitchSetting& row : switchSettings())
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    for (const ChoiceSetting& row : choiceSettings())
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
}

} // namespace
