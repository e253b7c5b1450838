#pragma once
#include "painters/view_painter.h"
#include "programs/slot_fillers.h"
#include "view/map_view.h"

namespace veltrane {

// A view evaluated live from the height image on every paint by one program whose slots `fill`
// sets from a plain value, over the part of the map its view shows; it repaints when that value,
// the image or the view differs.
template <typename Slots, void (*fill)(ShaderInstance&, const Slots&, ImageRef, QSizeF)>
class ImageShaderPainter final : public ViewPainter {
public:
    ImageShaderPainter(ShaderRef shader, ImageRef image, const Slots& slots,
                       const MapView& view = {})
        : shader(std::move(shader))
        , image(std::move(image))
        , slots(slots)
        , view(view) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override {
        const MapTarget target = mapTarget(size, view, /*repeatable=*/true);
        fill(*shader, slots, image, target.size);
        renderMapView(painter, size, *shader, render, view, target);
    }
    bool shouldRepaint(const ViewPainter& oldPainter) const override {
        const auto* old = dynamic_cast<const ImageShaderPainter*>(&oldPainter);
        return !old || slots != old->slots || image != old->image || view != old->view;
    }

    const ShaderRef shader;
    const ImageRef image;
    const Slots slots;
    const MapView view;
};

} // namespace veltrane
