#include "settings_change_text.h"

#include "settings/presets.h"
#include "settings/settings_table.h"

#include <QStringList>

namespace veltrane {
namespace {

struct Change {
    QString label;
    QString before, after;
};

// In the sidebar's order within each group: the drop-downs at the head, then the numbers, the
// chips after them, the switches last.
QList<Change> changes(const Settings& from, const Settings& to) {
    QList<Change> out;
    const auto choices = [&](ChoiceLook look) {
        for (const ChoiceSetting& row : choiceSettings()) {
            if (row.look != look || row.get(from) == row.get(to))
                continue;
            const auto label = [&](const Settings& s) {
                const ChoiceOption* o = row.current(s);
                return o ? QString::fromUtf8(o->label) : QString();
            };
            out.push_back({QString::fromUtf8(row.label), label(from), label(to)});
        }
    };
    auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    choices(ChoiceLook::DropDown);
    for (const NumberSetting& row : numberSettings())
        if (row.value(from) != row.value(to))
            out.push_back({QString::fromUtf8(row.label),
                           settingValueText(row.value(from), row.decimals),
                           settingValueText(row.value(to), row.decimals)});
    choices(ChoiceLook::Chips);
    for (const SwitchSetting& row : switchSettings())
        if (row.value(from) != row.value(to))
            out.push_back(
                {QString::fromUtf8(row.label), onOff(row.value(from)), onOff(row.value(to))});
    return out;
}

// Whether putting a preset in place over `prior` gives exactly `applied`.
template <typename Preset, typename Apply>
bool gives(const Preset& preset, Apply apply, const Settings& prior, const Settings& applied) {
    Settings s = prior;
    apply(s, preset);
    s.lighting.lightPosition = applied.lighting.lightPosition;
    return s == applied;
}

QString presetName(const Settings& prior, const Settings& applied) {
    for (const QuickPreset& p : kQuickPresets)
        if (gives(
                p, [](Settings& s, const QuickPreset& q) { applyPreset(s, q); }, prior, applied))
            return QStringLiteral("preset ") + QString::fromUtf8(p.name);
    for (const PhotoPreset& p : kPhotoPresets)
        if (gives(
                p, [](Settings& s, const PhotoPreset& q) { applyPhotoPreset(s, q); }, prior,
                applied))
            return QStringLiteral("photo preset ") + QString::fromUtf8(p.name);
    for (const MapsPreset& p : kMapsPresets)
        if (gives(
                p, [](Settings& s, const MapsPreset& q) { applyPreset(s, q); }, prior, applied))
            return QStringLiteral("look ") + QString::fromUtf8(p.name);
    return {};
}

} // namespace

QString settingsChangeText(const Settings& from, const Settings& to, const Settings& applied,
                           const Settings& prior) {
    const QList<Change> list = changes(from, to);
    if (list.isEmpty())
        return {};
    if (list.size() == 1)
        return QStringLiteral("%1 %2 → %3").arg(list[0].label, list[0].before, list[0].after);
    // A slider that happens to land on a preset's value is still named as the slider.
    if (QString name = presetName(prior, applied); !name.isEmpty())
        return name;
    Settings defaults;
    defaults.lighting.lightPosition = applied.lighting.lightPosition;
    if (applied == defaults)
        return QStringLiteral("Reset settings");
    QStringList labels;
    for (int i = 0; i < std::min<qsizetype>(2, list.size()); ++i)
        labels << list[i].label;
    return QStringLiteral("%1 settings (%2%3)")
        .arg(list.size())
        .arg(labels.join(QStringLiteral(", ")),
             list.size() > 2 ? QStringLiteral(", …") : QString());
}

QString undoNotice(const Settings& from, const Settings& to) {
    const QString what = settingsChangeText(from, to, /*applied=*/from, /*prior=*/to);
    return what.isEmpty() ? QString() : QStringLiteral("Undo: ") + what;
}

QString redoNotice(const Settings& from, const Settings& to) {
    const QString what = settingsChangeText(from, to, /*applied=*/to, /*prior=*/from);
    return what.isEmpty() ? QString() : QStringLiteral("Redo: ") + what;
}

} // namespace veltrane
