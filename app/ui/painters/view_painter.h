#pragma once
// A view painter: an immutable value that draws one stage view, and a repaint test against the
// painter it replaces. Shader painters fill their program's uniforms and draw it through the
// renderer the canvas hands them; painters own nothing.
#include "platform/gl/shader_instance.h"
#include "platform/images/image.h"
#include "platform/result.h"
#include "view/map_view.h"

#include <QPainter>
#include <QSizeF>
#include <functional>
#include <memory>

namespace veltrane {

// Rasterises a shader instance into an image of the given device-pixel size, row 0 at the top.
using RenderFn = std::function<Result<ImageRef>(const ShaderInstance&, QSize)>;

class ViewPainter {
public:
    virtual ~ViewPainter() = default;
    // Draws onto the painter's device; size is the canvas size in logical pixels.
    virtual void paint(QPainter& painter, QSizeF size, const RenderFn& render) const = 0;
    // True when this painter would draw differently from old (which may be of another class).
    virtual bool shouldRepaint(const ViewPainter& old) const = 0;
};
using PainterRef = std::shared_ptr<const ViewPainter>;

// The device pixels of a canvas of `size` logical pixels on the painter's device.
QSize devicePixels(QPainter& painter, QSizeF size);

// Shared by the shader painters: renders the instance at the canvas's device-pixel size and
// draws the result over the canvas. A failed render leaves the canvas as it was.
void drawShader(QPainter& painter, QSizeF size, const ShaderInstance& shader,
                const RenderFn& render);

// Where a map view's render goes: its size in canvas units (the slots' size), the part of the
// map it shows, and whether it is shown at each tile of a repeat. A repeated view that shows
// every tile whole or more, of a program whose output depends on the map position alone, renders
// the map once at a tile's size; any other view renders the visible part at the canvas's size.
struct MapTarget {
    QSizeF size;
    QRectF view;
    bool repeated = false;
    QPointF origin; // where a render that is not repeated stands: off 0 for a view below fit
};
MapTarget mapTarget(QSizeF canvas, const MapView& view, bool repeatable);
// Canvas pixels left clear on each side of the centre tile's seams before its outline begins.
inline constexpr int kSeamGap = 2;
// Lays a render made for target on the canvas; a repeated view outlines the map itself, outside
// it and clear of its seams.
void drawMapImage(QPainter& painter, QSizeF canvas, const MapView& view, const MapTarget& target,
                  const QImage& image);
// Renders the shader, its slots filled for target.size, for target and lays the result on the
// canvas. A failed render leaves the canvas as it was.
void renderMapView(QPainter& painter, QSizeF canvas, ShaderInstance& shader, const RenderFn& render,
                   const MapView& view, const MapTarget& target);

// The dark checkerboard behind every view: 22-pixel cells, lighter where column + row is even.
struct CheckerPainter {
    static constexpr int kCell = 22;
    static void paint(QPainter& painter, QSizeF size);
};

} // namespace veltrane
