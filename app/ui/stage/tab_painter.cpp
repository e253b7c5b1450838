#include "stage/tab_painter.h"

#include "maps/map_table.h"
#include "painters/displacement_shader_painter.h"
#include "painters/lighting_shader_painter.h"
#include "painters/material_shader_painter.h"
#include "painters/normal_shader_painter.h"
#include "painters/surface_map_painter.h"
#include "programs/slot_fillers.h"
#include "studio_fields.h"

namespace veltrane {

PainterRef painterForTab(const StudioFields& f, const std::shared_ptr<NormalViewCache>& cache,
                         const MapView& view) {
    switch (f.activeTab) {
    case Tab::Normal:
        return std::make_shared<NormalShaderPainter>(f.normalShader, f.viewImage,
                                                     normalSlots(f.viewSettings()), cache, view,
                                                     f.keepsAlpha());
    case Tab::Material:
        if (!f.normalPreview)
            return nullptr;
        return std::make_shared<MaterialPreviewPainter>(
            f.materialShader, f.viewImage, f.normalPreview, lightSlots(f), view,
            f.lighting.useSurfaceMaps ? f.ormPreview : nullptr);
    case Tab::Sphere:
        if (!f.normalPreview)
            return nullptr;
        return std::make_shared<LightingPreviewPainter>(f.lightingShader, f.normalPreview,
                                                        lightSlots(f));
    case Tab::Maps:
        if (!f.heightPlane || !f.heightPlaneCurrent() || !f.surfaceShaders[planeIndex(f.shownMap)])
            return nullptr; // the plane is being picked, or the programs are still to come
        return std::make_shared<SurfaceMapPainter>(f.surfaceShaders[planeIndex(f.shownMap)],
                                                   f.heightPlane, f.shownMap, f.viewSettings().maps,
                                                   f.generator.seamless, f.keepsAlpha());
    case Tab::Height:
        break;
    }
    return std::make_shared<DisplacementShaderPainter>(
        f.displacementShader, f.viewImage, HeightViewSlots{f.heightView, f.keepsAlpha()}, view);
}

} // namespace veltrane
