#include "settings/setting_keys.h"

#include <QStringList>

namespace veltrane {
// When a version renames a key, its rename goes in a table here, oldest first, e.g.
//   constexpr RenamedKey kRenamed[] = {{2, "settings/strength", "settings/bump-strength"}};
// and currentSettingKeys() returns it with kSettingsVersion raised to 2.
SettingKeys currentSettingKeys() {
    return {kSettingsVersion, {}};
}

QString keyInFile(const SettingKeys& keys, const QString& key, int fileVersion) {
    QString name = key;
    for (auto r = keys.renamed.rbegin(); r != keys.renamed.rend(); ++r)
        if (r->version > fileVersion && r->version <= keys.version && name == QLatin1String(r->to))
            name = QLatin1String(r->from);
    return name;
}

QStringList keysRenamedAway(const SettingKeys& keys) {
    QStringList out;
    for (const RenamedKey& r : keys.renamed)
        if (r.version <= keys.version)
            out << QLatin1String(r.from);
    return out;
}

} // namespace veltrane
