/*
 * Carries the light settings and normal map for one state of the lit preview, fixed at
 * construction so that two painters can be compared field by field.
 */
#pragma once
#include "view_painter.h"

#include <QPointF>

namespace veltrane {

// The 3D light preview: a sphere wearing the rendered normal map under one light.
class LightingPreviewPainter final : public ViewPainter {
public:
    LightingPreviewPainter(ShaderRef shader, ImageRef normalMap, QPointF lightPosition,
                           double shininess, double specularIntensity)
        : shader(std::move(shader))
        , normalMap(std::move(normalMap))
        , lightPosition(lightPosition)
        , shininess(shininess)
        , specularIntensity(specularIntensity) {}

    void paint(QPainter& painter, QSizeF size, const RenderFn& render) const override;
    bool shouldRepaint(const ViewPainter& old) const override;

    // The instance is shared, not owned alone, so its slots may hold another painter's values
    // until paint() sets them again.
    const ShaderRef shader;
    const ImageRef normalMap;
    const QPointF lightPosition;
    const double shininess;
    const double specularIntensity;
};

} // namespace veltrane
