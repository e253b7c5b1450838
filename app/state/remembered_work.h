#pragma once
// The sidebar's settings and the stage's view kept between runs. Every setting's key, range and
// default come from the settings table, the keys' older names from the versions of setting_keys;
// an entry that is missing, of the wrong type or out of range reads as its default, so a
// hand-edited or damaged file never stops the studio.
#include "maps/map_table.h"
#include "settings/setting_keys.h"
#include "settings/settings.h"

#include <QSettings>
#include <array>

namespace veltrane {

struct StudioFields;

struct RememberedWork {
    Settings settings;
    Tab activeTab = Tab::Normal;
    MapId shownMap = MapId::Ao;
    std::array<bool, 2> examplesFolded{false, false};
    bool operator==(const RememberedWork&) const = default;
};

// The light's position is left out: it moves on its own while the lit views show.
RememberedWork rememberedWorkOf(const StudioFields& f);
// The file's entries under the names of its version (a file without one is of version 1, and one
// of a later version than `keys` is read by the names they share), each read as the setting that
// `keys` names.
RememberedWork readRememberedWork(const QSettings& store,
                                  const SettingKeys& keys = currentSettingKeys());
// Writes `keys.version` with the entries under its names, and drops the entries of renamed keys.
// QSettings writes its file through a temporary one and a rename: a crash leaves the old file.
void writeRememberedWork(QSettings& store, const RememberedWork& work,
                         const SettingKeys& keys = currentSettingKeys());
// Removes every remembered setting and view entry; the recent files and folders stay.
void forgetRememberedWork(QSettings& store);

} // namespace veltrane
