#pragma once
// The names under which the settings file keeps the settings, by version. A setting keeps its key
// for as long as it means the same; one whose meaning changes gets a new key. A renamed key is
// listed with the version that first wrote the new name, so that a file written before is read
// into the setting it held: users keep what they had set across an update.
#include <QString>
#include <QStringList>
#include <span>

namespace veltrane {

// The version of the key names this build writes. A file without a version is of version 1.
inline constexpr int kSettingsVersion = 1;

struct RenamedKey {
    int version; // the first version that writes `to`
    const char* from;
    const char* to;
};

struct SettingKeys {
    int version;
    std::span<const RenamedKey> renamed; // in the order they were made
};

// This build's: its version and every rename up to it (none yet).
SettingKeys currentSettingKeys();

// The key under which a file of `fileVersion` keeps what `keys.version` calls `key`: the older
// name for each rename made after that file was written. A file of a later version than
// `keys.version` is read by the names the two share (a later version only adds and renames, so a
// name it still writes means what it meant here), so the key is `key` itself.
QString keyInFile(const SettingKeys& keys, const QString& key, int fileVersion);

// The keys renamed up to `keys.version`, which a file written with `keys` no longer holds (written
// over, they would only be stale copies).
QStringList keysRenamedAway(const SettingKeys& keys);

} // namespace veltrane
