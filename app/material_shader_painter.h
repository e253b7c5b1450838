#pragma once
#include "view_painter.h"

#include <QPointF>

namespace veltrane {

// The material preview: the base image lit through the rendered normal map.
class MaterialPreviewPainter final : public ViewPainter {
public:
    MaterialPreviewPainter(ShaderRef shader, ImageRef image, ImageRef normalMap,
                           QPointF lightPosition, double shininess, double specularIntensity)
        : shader(std::move(shader))
        , image(std::move(image))
        , normalMap(std::move(normalMap))
        , lightPosition(lightPosition)
        , shininess(shininess)
        , specularIntensity(specularIntensity) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    const ShaderRef shader;
    const ImageRef image;
    const ImageRef normalMap;
    const QPointF lightPosition;
    const double shininess;
    const double specularIntensity;
};

} // namespace veltrane
