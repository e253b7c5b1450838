#include "stage_layout.h"

#include "main_screen_state.h"

#include <algorithm>

namespace veltrane {

QString kernelLabel(double filterScale) {
    if (filterScale == 1)
        return QStringLiteral("3×3");
    if (filterScale == 2)
        return QStringLiteral("5×5");
    return QStringLiteral("7×7");
}

QString renderBadgeText(const StudioFields& f) {
    const QString convention =
        f.invertGreen ? QStringLiteral("DirectX Y\u2212") : QStringLiteral("OpenGL Y+");
    const QString size =
        f.heightImage
            ? QStringLiteral("%1 × %2").arg(f.heightImage->width()).arg(f.heightImage->height())
            : QString();
    const QString name = f.imageName.value_or(QString());
    switch (f.activeTab) {
    case 0:
        return size + QStringLiteral(" · ") + convention + QStringLiteral(" · ") +
               kernelLabel(f.filterScale) + QStringLiteral(" kernel") +
               (f.photoPrepEnabled ? QStringLiteral(" · photo prep") : QString());
    case 1:
        return name + QStringLiteral(" · ") + convention + QStringLiteral(" · material preview");
    case 2:
        return name + QStringLiteral(" · ") + convention + QStringLiteral(" · sphere preview");
    default:
        return size + QStringLiteral(" · ") +
               (f.photoPrepEnabled ? QStringLiteral("photo prep · ") : QString()) +
               QStringLiteral("height / displacement");
    }
}

QString footerDescription(int tab) {
    switch (tab) {
    case 0:
        return QStringLiteral("Sobel gradients → RGB surface normals.");
    case 1:
        return QStringLiteral(
            "Your image as the base material, lit with the generated normal map.");
    case 2:
        return QStringLiteral("Blinn-Phong lighting on a normal-mapped sphere.");
    default:
        return QStringLiteral("Luminance reshaped by depth, contrast and invert.");
    }
}

QString tabLabel(int tab) {
    static const char* labels[] = {"Normal map", "Material preview", "3D light preview",
                                   "Height / displacement"};
    return QString::fromUtf8(labels[std::clamp(tab, 0, 3)]);
}

QSizeF canvasBox(int tab, QSize image, QSizeF viewport) {
    if (tab == 2)
        return {std::min(640.0, viewport.width()), std::min(640.0, viewport.height())};
    if (image.isEmpty())
        return {};
    const double aspect = double(image.width()) / image.height();
    const double maxW = std::min(720.0, viewport.width());
    const double maxH = std::min(720.0, viewport.height());
    double w = maxW, h = maxW / aspect;
    if (h > maxH) {
        h = maxH;
        w = maxH * aspect;
    }
    return {w, h};
}

bool veilShown(const StudioFields& f) {
    return f.busy || f.buildingNormals ||
           ((f.activeTab == 1 || f.activeTab == 2) && !f.normalPreview);
}

QString veilText(const StudioFields& f) {
    return f.buildingNormals ? QStringLiteral("Building normal map…") : f.busyMessage;
}

} // namespace veltrane
