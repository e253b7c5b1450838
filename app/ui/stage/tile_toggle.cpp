#include "stage/tile_toggle.h"

#include "palette.h"

namespace veltrane {

TileToggle::TileToggle(QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("TilePreview"));
    setText(QStringLiteral("Tile 3×3"));
    setToolTip(QStringLiteral("Repeat the map 3×3 to judge its seams"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(
        QStringLiteral("QToolButton#TilePreview { color: %1; background: rgba(10, 11, 14, 200); "
                       "border: 1px solid rgba(255, 255, 255, 16); border-radius: 11px; "
                       "padding: 3px 10px; font-size: 12px; }"
                       "QToolButton#TilePreview:checked { color: %2; border-color: %3; }"
                       "QToolButton#TilePreview:focus { border: 2px solid %4; padding: 2px 9px; }")
            .arg(palette::mutedText.name(), palette::text.name(), palette::accent.name(),
                 palette::focusRing.name()));
    adjustSize();
}

} // namespace veltrane
