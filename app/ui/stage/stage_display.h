#pragma once
// What the stage shows, worked out from the state alone: the badge text, the footer text, the
// canvas box of each tab and whether the busy veil covers the viewport.
#include "settings/settings.h"

#include <QSize>
#include <QSizeF>
#include <QString>

namespace veltrane {

struct StudioFields;

QString renderBadgeText(const StudioFields& f);
QString footerDescription(Tab tab);
QString tabLabel(Tab tab);
QString kernelLabel(Kernel kernel); // "3×3", "5×5" or "7×7"
// The framed canvas box: the sphere tab a square clamped per axis to the viewport, the others the
// largest box of the image's aspect ratio inside the viewport. Both are at least 640 (sphere) or
// 720 (map) where the viewport allows, and beyond that grow with it, kCanvasMargin from its edges.
inline constexpr double kCanvasMargin = 40;
QSizeF canvasBox(Tab tab, QSize image, QSizeF viewport);
bool veilShown(const StudioFields& f);
QString veilText(const StudioFields& f);

} // namespace veltrane
