#pragma once
// The short notice that says what an undo or a redo changed, in the sidebar's words: one setting
// by its label and its value as the slider shows it ("Bump strength 4.0 → 2.5"), a preset or a
// look by its name, several settings at once by a count and the first labels.
#include "settings/settings.h"

#include <QString>

namespace veltrane {

// What going from `from` to `to` changed; empty when no step setting differs. `applied` is the
// side the step put in place: `to` for a redo, `from` for an undo (a preset is recognised there).
QString settingsChangeText(const Settings& from, const Settings& to, const Settings& applied,
                           const Settings& prior);

// "Undo: …" / "Redo: …" for a step from `from` to `to`.
QString undoNotice(const Settings& from, const Settings& to);
QString redoNotice(const Settings& from, const Settings& to);

} // namespace veltrane
