#pragma once
// The one description of every setting: its key, the sidebar's label and tip, the command line's
// name and help, where it lives in Settings, its range, steps and shown decimals, its group and
// the work a change must rerun. The sidebar's sliders and switches, veltrane-cli's parser and
// --help, the range checks and the defaults (Settings{} read through the row) all come from here.
#include "settings/settings.h"

#include <QString>
#include <span>

namespace veltrane {

enum class SettingGroup {
    Generator,
    PhotoPrep,
    HeightView,
    Lighting,
    AmbientOcclusion,
    Curvature,
    Roughness,
    Orm
};
// The groups of the ambient occlusion, curvature, roughness and ORM maps.
constexpr bool isSurfaceMapGroup(SettingGroup g) {
    return g >= SettingGroup::AmbientOcclusion;
}

// What a change must rerun: photo prep's filter, the normal map (through photo prep when that is
// on, since the filter reads the channel and the edge wrapping), or nothing (the views repaint).
enum class FollowUp { None, PhotoPrep, NormalPreview };

struct NumberSetting {
    const char* key;   // also the command line's option name, when cli is true
    const char* label; // the sidebar's, and lowercased the --help line's
    const char* tip;
    double& (*ref)(Settings&);
    double min, max;
    int steps;    // the slider's equal divisions of min..max
    int decimals; // 0: rounded to a whole number, half away from zero
    SettingGroup group;
    FollowUp followUp;
    bool cli;

    // Reads through the same accessor; nothing is written through the reference.
    double value(const Settings& s) const { return ref(const_cast<Settings&>(s)); }
    double defaultValue() const { return value(Settings{}); }
    bool inRange(double v) const { return v >= min && v <= max; }
};

struct SwitchSetting {
    const char* key; // also the command line's option name, when cliHelp is set
    const char* label;
    const char* subtitle;
    const char* subtitleOn; // null: the same subtitle either way
    bool& (*ref)(Settings&);
    SettingGroup group;
    FollowUp followUp;
    const char* cliHelp;  // null: not on the command line
    const char* cliAlias; // null: none

    bool value(const Settings& s) const { return ref(const_cast<Settings&>(s)); }
    bool defaultValue() const { return value(Settings{}); }
};

// The choices of the height source and the kernel: the sidebar's text and the command line's word.
struct ChannelChoice {
    Channel channel;
    const char* label;
    const char* word;
};
struct KernelChoice {
    Kernel kernel;
    const char* label;
    const char* word;
};

std::span<const NumberSetting> numberSettings();
std::span<const SwitchSetting> switchSettings();
std::span<const ChannelChoice> channelChoices();
std::span<const KernelChoice> kernelChoices();

// The switch that turns photo prep on; the group's other settings mean nothing while it is off.
const SwitchSetting& photoPrepSwitch();

const NumberSetting* findNumberSetting(const QString& key);
const SwitchSetting* findSwitchSetting(const QString& key);

// A value as the sidebar shows it: at the row's decimals, halves away from zero.
QString settingValueText(double v, int decimals);

} // namespace veltrane
