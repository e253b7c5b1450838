#include "keys/shortcut_table.h"

#include "settings/settings.h"

#include <QKeyEvent>
#include <iterator>
#include <vector>

namespace veltrane {
namespace {

std::vector<Shortcut> makeTable() {
    using K = QKeySequence;
    using A = KeyAction;
    using R = KeyReach;
    std::vector<Shortcut> rows = {
        {{K(K::Open)}, "Open an image file", A::Open, R::Window},
        {{K(K::Paste)}, "Open the image or image file on the clipboard", A::Paste, R::Window},
        {{K(Qt::CTRL | Qt::Key_E)}, "Save the normal map at full size", A::ExportNormal, R::Window},
        {{K(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
         "Save the height map at full size",
         A::ExportHeight,
         R::Window},
    };
    const char* tabs[] = {"Show the normal map", "Show the material preview",
                          "Show the 3D light preview", "Show the height / displacement view",
                          "Show the surface maps"};
    static_assert(std::size(tabs) == kTabCount);
    for (int tab = 0; tab < kTabCount; ++tab)
        rows.push_back({{K(Qt::CTRL | (Qt::Key_1 + tab))}, tabs[tab], A::ShowTab, R::Window, tab});
    const std::vector<Shortcut> rest = {
        {{K(Qt::Key_F1)}, "Open the quick tour", A::QuickTour, R::Window},
        {{K(Qt::CTRL | Qt::Key_Z)}, "Undo a setting change", A::Undo, R::Window},
        {{K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
         "Redo a setting change",
         A::Redo,
         R::Window},
        {{K(Qt::Key_0)}, "Fit the view", A::FitView, R::Window},
        {{K(Qt::Key_1)}, "Show the view at 1:1", A::OneToOne, R::Window},
        {{K(Qt::Key_Plus), K(Qt::Key_Equal)}, "Zoom in about the middle", A::ZoomIn, R::View},
        {{K(Qt::Key_Minus), K(Qt::Key_Underscore)},
         "Zoom out about the middle",
         A::ZoomOut,
         R::View},
        {{K(Qt::Key_Left)}, "Pan the focused view left", A::PanLeft, R::View},
        {{K(Qt::Key_Right)}, "Pan the focused view right", A::PanRight, R::View},
        {{K(Qt::Key_Up)}, "Pan the focused view up", A::PanUp, R::View},
        {{K(Qt::Key_Down)}, "Pan the focused view down", A::PanDown, R::View},
        {{K(Qt::Key_Space)}, "Held, a drag on the material view pans", A::HoldToPan, R::View},
        {{K(Qt::Key_Escape)},
         "Leave a typed slider value unchanged",
         A::CancelTyping,
         R::ValueField},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

} // namespace

std::span<const Shortcut> shortcuts() {
    static const std::vector<Shortcut> table = makeTable();
    return table;
}

const Shortcut& shortcutFor(KeyAction action) {
    for (const Shortcut& row : shortcuts())
        if (row.action == action)
            return row;
    Q_UNREACHABLE();
}

QString keysText(const Shortcut& row, bool firstOnly) {
    QStringList keys;
    for (const QKeySequence& k : row.keys) {
        keys << k.toString(QKeySequence::PortableText);
        if (firstOnly)
            break;
    }
    return keys.join(QStringLiteral(" or "));
}

QString keysText(KeyAction action, bool firstOnly) {
    return keysText(shortcutFor(action), firstOnly);
}

bool keyMatches(KeyAction action, const QKeyEvent* e) {
    for (const QKeySequence& k : shortcutFor(action).keys)
        if (k[0].key() == e->key())
            return true;
    return false;
}

QStringList shortcutTourLines() {
    using A = KeyAction;
    return {
        QStringLiteral("%1 undoes a setting change, %2 redoes it.")
            .arg(keysText(A::Undo), keysText(A::Redo)),
        QStringLiteral("Wheel over the normal, material or height view zooms; drag pans "
                       "(middle button or %1+drag on the material view). Double-click "
                       "or %2 fits the view, %3 shows it at 1:1, %4 and %5 zoom; with the view "
                       "clicked (or reached with Tab) the arrow keys pan.")
            .arg(keysText(A::HoldToPan), keysText(A::FitView), keysText(A::OneToOne),
                 keysText(A::ZoomIn, true), keysText(A::ZoomOut, true)),
    };
}

} // namespace veltrane
