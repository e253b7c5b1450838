#include "stage/stage_display.h"

#include "maps/map_table.h"
#include "studio_fields.h"

#include <algorithm>

namespace veltrane {

QString kernelLabel(Kernel kernel) {
    return QStringLiteral("%1×%1").arg(kernelSize(kernel));
}

QString renderBadgeText(const StudioFields& f) {
    const QString convention =
        f.generator.invertGreen ? QStringLiteral("DirectX Y\u2212") : QStringLiteral("OpenGL Y+");
    const QString size =
        f.heightImage
            ? QStringLiteral("%1 × %2").arg(f.heightImage->width()).arg(f.heightImage->height())
            : QString();
    const QString name = f.imageName.value_or(QString());
    switch (f.activeTab) {
    case Tab::Normal:
        return size + QStringLiteral(" · ") + convention + QStringLiteral(" · ") +
               kernelLabel(f.generator.kernel) + QStringLiteral(" kernel") +
               (f.photoPrep.enabled ? QStringLiteral(" · photo prep") : QString());
    case Tab::Material:
        return name + QStringLiteral(" · ") + convention + QStringLiteral(" · material preview");
    case Tab::Sphere:
        return name + QStringLiteral(" · ") + convention + QStringLiteral(" · sphere preview");
    case Tab::Maps:
        return size + QStringLiteral(" · ") + mapTitle(f.shownMap) +
               (f.generator.seamless ? QStringLiteral(" · seamless") : QString());
    case Tab::Height:
        break;
    }
    return size + QStringLiteral(" · ") +
           (f.photoPrep.enabled ? QStringLiteral("photo prep · ") : QString()) +
           QStringLiteral("height / displacement");
}

QString footerDescription(Tab tab) {
    switch (tab) {
    case Tab::Normal:
        return QStringLiteral("Sobel gradients → RGB surface normals.");
    case Tab::Material:
        return QStringLiteral(
            "Your image as the base material, lit with the generated normal map.");
    case Tab::Sphere:
        return QStringLiteral("Blinn-Phong lighting on a normal-mapped sphere.");
    case Tab::Maps: {
        QString maps = mapList([](const MapRow& row) { return row.chip != nullptr; }, &MapRow::name,
                               QStringLiteral(" and "));
        if (!maps.isEmpty())
            maps[0] = maps[0].toUpper();
        return maps + QStringLiteral(" from the same height as the normal map.");
    }
    case Tab::Height:
        break;
    }
    return QStringLiteral("Luminance reshaped by depth, contrast and invert.");
}

QString tabLabel(Tab tab) {
    static const char* labels[] = {"Normal map", "Material preview", "3D light preview",
                                   "Height / displacement", "Maps"};
    return QString::fromUtf8(labels[std::clamp(int(tab), 0, kTabCount - 1)]);
}

QSizeF canvasBox(Tab tab, QSize image, QSizeF viewport) {
    // Up to the base size the box fills the viewport; past it, it grows with the viewport and
    // keeps a margin all round, so a large window shows a large view.
    auto limit = [](double base, double side) {
        return std::min(side, std::max(base, side - 2 * kCanvasMargin));
    };
    if (tab == Tab::Sphere) {
        const double side =
            std::max(640.0, std::min(viewport.width(), viewport.height()) - 2 * kCanvasMargin);
        return {std::min(side, viewport.width()), std::min(side, viewport.height())};
    }
    if (image.isEmpty())
        return {};
    const double aspect = double(image.width()) / image.height();
    const double maxW = limit(720.0, viewport.width());
    const double maxH = limit(720.0, viewport.height());
    double w = maxW, h = maxW / aspect;
    if (h > maxH) {
        h = maxH;
        w = maxH * aspect;
    }
    return {w, h};
}

bool veilShown(const StudioFields& f) {
    return f.busy || f.buildingNormals || (isLitTab(f.activeTab) && !f.normalPreview);
}

QString veilText(const StudioFields& f) {
    return f.buildingNormals ? QStringLiteral("Building normal map…") : f.busyMessage;
}

} // namespace veltrane
