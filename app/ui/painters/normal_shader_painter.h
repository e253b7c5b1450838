#pragma once
#include "painters/view_painter.h"
#include "platform/gl/render_service.h"
#include "programs/slot_fillers.h"
#include "view/map_view.h"

#include <functional>
#include <optional>

namespace veltrane {

// What the normal view keeps from one frame to the next: the gradients of its last draw, which
// depend on the image, kernel, channel, edges and size but not on the strength or the signs.
// With a renderer that draws float images, a frame whose strength or signs moved then draws only
// the short second half of the normal program.
struct NormalViewCache {
    using RenderAs = std::function<Result<ImageRef>(const ShaderInstance&, QSize, RenderFormat)>;
    RenderAs render; // empty: the view draws in one pass

    struct Key {
        const FragmentProgram* program;
        std::uint64_t image;
        NormalSlots gradients; // the slots with the strength and the signs left out
        QSize pixels;
        QRectF view; // the part of the map drawn
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key;
    ImageRef gradients; // drawn for `key`
};

// The normal map view, evaluated live from the height image on every paint, over the part of the
// map its view shows.
class NormalShaderPainter final : public ViewPainter {
public:
    NormalShaderPainter(ShaderRef shader, ImageRef image, const NormalSlots& slots,
                        std::shared_ptr<NormalViewCache> cache = nullptr, const MapView& view = {},
                        bool keepAlpha = false)
        : shader(std::move(shader))
        , image(std::move(image))
        , slots(slots)
        , cache(std::move(cache))
        , view(view)
        , keepAlpha(keepAlpha) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const NormalSlots slots;
    const std::shared_ptr<NormalViewCache> cache; // shared by the painters of one view
    const MapView view;
    const bool keepAlpha; // the image's alpha in the map (the gradients keep it either way)
};

} // namespace veltrane
