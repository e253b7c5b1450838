#pragma once
// Every key of the studio in one table: the keys, what they do as the user reads it, and the
// action they run. The window's shortcuts, the view's keys, the quick tour's key lines and the
// README's keyboard list all come from it.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <span>

class QKeyEvent;

namespace veltrane {

enum class KeyAction {
    Open,
    Paste,
    ExportNormal,
    ExportHeight,
    ShowTab, // the row's tab
    QuickTour,
    Undo,
    Redo,
    FitView,
    OneToOne,
    ZoomIn,
    ZoomOut,
    PanLeft,
    PanRight,
    PanUp,
    PanDown,
    HoldToPan,
    CancelTyping,
};

// Where a key is heard: anywhere in the window (a shortcut), by the view (the zoom keys reach it
// from any control that has no use for them, the arrows only while it has the focus), or by the
// field a slider's value is typed in.
enum class KeyReach { Window, View, ValueField };

struct Shortcut {
    QList<QKeySequence> keys;
    const char* what; // as the README's keyboard list reads it
    KeyAction action;
    KeyReach reach;
    int tab = -1; // ShowTab's tab
};

std::span<const Shortcut> shortcuts();

// The row of an action (the first one for ShowTab).
const Shortcut& shortcutFor(KeyAction action);

// "Ctrl+Shift+Z or Ctrl+Y": every key of the action; `firstOnly` gives just the first.
QString keysText(const Shortcut& row, bool firstOnly = false);
QString keysText(KeyAction action, bool firstOnly = false);

// Whether a pressed key is one of the action's keys. Modifiers are not compared: the view and the
// value field take their keys with Shift or from the keypad too, and leave Ctrl and Alt to their
// callers.
bool keyMatches(KeyAction action, const QKeyEvent* e);

// The quick tour's lines about the keys, with the keys from the table.
QStringList shortcutTourLines();

} // namespace veltrane
