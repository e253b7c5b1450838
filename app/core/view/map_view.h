#pragma once
// What part of the map a stage view shows: the whole map ("fit") or a closer look, once or
// repeated 3×3. Positions are in map units, the map being 0..1 across; the repeated map spans
// -1..2 with the map itself in the centre. Pure values: the canvas keeps one, the painters pass
// its visible rectangle to the programs.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cmath>

namespace veltrane {

// The closest look: one texel over this many canvas pixels.
inline constexpr double kMaxTexelPixels = 8;

struct MapView {
    // 1 is fit; the visible part is 1/zoom of the content across. Below 1 the map shows smaller
    // than the canvas, in its centre: how a small map looks at one texel a pixel.
    double zoom = 1;
    QPointF centre{0.5, 0.5}; // the visible part's centre
    bool tiled = false;
    bool operator==(const MapView&) const = default;

    QRectF content() const { return tiled ? QRectF(-1, -1, 3, 3) : QRectF(0, 0, 1, 1); }
    QRectF visible() const;
    bool atFit() const { return std::abs(zoom - 1.0) <= 1e-9; }
};

// Canvas pixels across one texel at fit, for a map of `texels` on a canvas `pixels` wide.
double fitTexelPixels(const MapView& view, QSize texels, QSizeF pixels);
// The largest zoom for that map and canvas: fit when a texel is already that big at fit.
double maxZoom(const MapView& view, QSize texels, QSizeF pixels);

// The view zoomed by factor about the canvas point at `at` (0..1 across the canvas), which keeps
// showing the same map position; zoom stays within 1..limit, or where it stands when below fit.
MapView zoomedAbout(MapView view, QPointF at, double factor, double limit);
// The view moved so that the map follows a pointer moved by `by` (a fraction of the canvas).
MapView pannedBy(MapView view, QPointF by);
// The view at a zoom, centre kept (and clamped); zoom within 1..limit.
MapView withZoom(MapView view, double zoom, double limit);
// The view at one texel a canvas pixel, for a map whose fit puts `fitTexelPixels` pixels across a
// texel: a closer look for a large map (within limit), a smaller map in the middle for a small one.
MapView atOneToOne(MapView view, double fitTexelPixels, double limit);
// Back to fit, the tiling kept.
MapView fitted(MapView view);

// For the render badge: "fit", or the texel scale against one texel a pixel ("400%"), and
// "tiled" when tiled.
QString mapViewLabel(const MapView& view, double fitTexelPixels);

} // namespace veltrane
