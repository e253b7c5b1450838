#include "map_export.h"

#include "uniforms.h"

#include <QDir>
#include <QFileInfo>

namespace veltrane {

QString mapKindWord(MapKind kind) {
    return kind == MapKind::Normal ? QStringLiteral("normal") : QStringLiteral("height");
}

QString proposedMapFile(const std::optional<QString>& imageName, MapKind kind) {
    return QStringLiteral("%1_%2.png").arg(exportBaseName(imageName), mapKindWord(kind));
}

QString savedMessage(const QString& writtenPath) {
    return QStringLiteral("Saved %1").arg(QFileInfo(writtenPath).fileName());
}

QString saveFailedMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

void applyMapUniforms(ShaderInstance& shader, MapKind kind, const StudioFields& f, ImageRef image,
                      QSizeF size) {
    if (kind == MapKind::Normal)
        applyNormalUniforms(shader, f, std::move(image), size);
    else
        applyHeightUniforms(shader, f, std::move(image), size);
}

Result<ImageRef> renderMap(RenderService& gpu, const ProgramRef& program, MapKind kind,
                           const StudioFields& f, const ImageRef& height, RenderFormat format,
                           int maxSide) {
    if (!program)
        return Error{QStringLiteral("the %1 program is not loaded").arg(mapKindWord(kind))};
    if (!height)
        return Error{QStringLiteral("there is no height image")};
    ShaderInstance instance(program);
    const QSizeF size(height->width(), height->height());
    applyMapUniforms(instance, kind, f, height, size);
    return gpu.render(instance, rasterSize(size, maxSide), format);
}

Result<QByteArray> encodeMap(const ImageRef& map, int bits) {
    PngOptions options;
    options.colour = PngColour::Auto;
    options.bitDepth = bits;
    return encodePng(map, options);
}

} // namespace veltrane
