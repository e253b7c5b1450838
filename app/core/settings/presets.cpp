#include "settings/presets.h"

namespace veltrane {
namespace {

template <typename Table>
auto find(const Table& table, const QString& name, bool anyCase) -> decltype(&table[0]) {
    const Qt::CaseSensitivity cs = anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), cs) == 0)
            return &row;
    return nullptr;
}

} // namespace

const QuickPreset* findQuickPreset(const QString& name, bool anyCase) {
    return find(kQuickPresets, name, anyCase);
}
const PhotoPreset* findPhotoPreset(const QString& name, bool anyCase) {
    return find(kPhotoPresets, name, anyCase);
}
const MapsPreset* findMapsPreset(const QString& name, bool anyCase) {
    return find(kMapsPresets, name, anyCase);
}

} // namespace veltrane
