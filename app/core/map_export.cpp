#include "map_export.h"

#include "slot_fillers.h"

#include <QRegularExpression>

namespace veltrane {

QString exportBaseName(const std::optional<QString>& imageName) {
    // \z rather than $: a name ending in a newline still has its extension removed.
    static const QRegularExpression extension(QStringLiteral("\\.[^.]+\\z"));
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]+"));
    QString name = imageName.value_or(QStringLiteral("texture"));
    name.remove(extension);
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("texture") : name;
}

QString mapKindWord(MapKind kind) {
    return kind == MapKind::Normal ? QStringLiteral("normal") : QStringLiteral("height");
}

QString proposedMapFile(const std::optional<QString>& imageName, MapKind kind) {
    return QStringLiteral("%1_%2.png").arg(exportBaseName(imageName), mapKindWord(kind));
}

void applyMapUniforms(ShaderInstance& shader, MapKind kind, const Settings& s, ImageRef image,
                      QSizeF size) {
    if (kind == MapKind::Normal)
        applyNormalUniforms(shader, s, std::move(image), size);
    else
        applyHeightUniforms(shader, s, std::move(image), size);
}

Result<ImageRef> renderMap(RenderService& gpu, const ProgramRef& program, MapKind kind,
                           const Settings& s, const ImageRef& height, RenderFormat format,
                           int maxSide) {
    if (!program)
        return Error{QStringLiteral("the %1 program is not loaded").arg(mapKindWord(kind))};
    if (!height)
        return Error{QStringLiteral("there is no height image")};
    ShaderInstance instance(program);
    const QSizeF size(height->width(), height->height());
    applyMapUniforms(instance, kind, s, height, size);
    return gpu.render(instance, rasterSize(size, maxSide), format);
}

Result<QByteArray> encodeMap(const ImageRef& map, int bits) {
    PngOptions options;
    options.colour = PngColour::Auto;
    options.bitDepth = bits;
    return encodePng(map, options);
}

} // namespace veltrane
