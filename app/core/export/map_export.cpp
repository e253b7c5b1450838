#include "export/map_export.h"

#include "programs/slot_fillers.h"

#include <QRegularExpression>

namespace veltrane {
namespace {

// A fresh instance of `program`, filled for the full size of `height` and drawn.
template <typename Fill>
Result<ImageRef> renderAtFullSize(RenderService& gpu, const ProgramRef& program,
                                  const QString& word, const ImageRef& height, RenderFormat format,
                                  int maxSide, Fill fill) {
    if (!program)
        return Error{QStringLiteral("the %1 program is not loaded").arg(word)};
    if (!height)
        return Error{QStringLiteral("there is no height image")};
    ShaderInstance instance(program);
    const QSizeF size(height->width(), height->height());
    fill(instance, size);
    return gpu.render(instance, rasterSize(size, maxSide), format);
}

} // namespace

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
    return renderAtFullSize(gpu, program, mapKindWord(kind), height, format, maxSide,
                            [&](ShaderInstance& instance, QSizeF size) {
                                applyMapUniforms(instance, kind, s, height, size);
                            });
}

QString surfaceMapWord(SurfaceMap map) {
    switch (map) {
    case SurfaceMap::Ao:
        return QStringLiteral("ao");
    case SurfaceMap::Curvature:
        return QStringLiteral("curvature");
    case SurfaceMap::Roughness:
        return QStringLiteral("roughness");
    case SurfaceMap::Orm:
        break;
    }
    return QStringLiteral("orm");
}

QString surfaceMapTitle(SurfaceMap map) {
    switch (map) {
    case SurfaceMap::Ao:
        return QStringLiteral("ambient occlusion");
    case SurfaceMap::Curvature:
    case SurfaceMap::Roughness:
        return surfaceMapWord(map);
    case SurfaceMap::Orm:
        break;
    }
    return QStringLiteral("ORM");
}

QString surfaceProgramKey(SurfaceMap map) {
    return QStringLiteral("shaders/%1_map.frag").arg(surfaceMapWord(map));
}

QString proposedSurfaceMapFile(const std::optional<QString>& imageName, SurfaceMap map) {
    return QStringLiteral("%1_%2.png").arg(exportBaseName(imageName), surfaceMapWord(map));
}

void applySurfaceMapUniforms(ShaderInstance& shader, SurfaceMap map,
                             const SurfaceMapSettings& options, bool seamless, ImageRef plane,
                             QSizeF size) {
    switch (map) {
    case SurfaceMap::Ao:
        return setAoSlots(shader, options.ao, seamless, std::move(plane), size);
    case SurfaceMap::Curvature:
        return setCurvatureSlots(shader, options.curvature, seamless, std::move(plane), size);
    case SurfaceMap::Roughness:
        return setRoughnessSlots(shader, options.roughness, seamless, std::move(plane), size);
    case SurfaceMap::Orm:
        return setOrmSlots(shader, options, seamless, std::move(plane), size);
    }
}

Result<ImageRef> renderSurfaceMap(RenderService& gpu, const ProgramRef& program, SurfaceMap map,
                                  const SurfaceMapSettings& options, HeightInput in,
                                  const ImageRef& height, RenderFormat format, int maxSide) {
    const ImageRef plane = heightPlane(height, in.channel);
    if (height && !plane)
        return Error{QStringLiteral("out of memory for the height plane")};
    return renderSurfaceMapOfPlane(gpu, program, map, options, in.seamless, plane, format, maxSide);
}

Result<ImageRef> renderSurfaceMapOfPlane(RenderService& gpu, const ProgramRef& program,
                                         SurfaceMap map, const SurfaceMapSettings& options,
                                         bool seamless, const ImageRef& plane, RenderFormat format,
                                         int maxSide) {
    return renderAtFullSize(gpu, program, surfaceMapWord(map), plane, format, maxSide,
                            [&](ShaderInstance& instance, QSizeF size) {
                                applySurfaceMapUniforms(instance, map, options, seamless, plane,
                                                        size);
                            });
}

namespace {
PngOptions mapPngOptions(int bits, std::optional<MapKind> kind) {
    PngOptions options;
    options.colour = !kind                      ? PngColour::Auto
                     : *kind == MapKind::Normal ? PngColour::Rgb
                                                : PngColour::Grey;
    options.bitDepth = bits;
    return options;
}
} // namespace

Result<QByteArray> encodeMap(const ImageRef& map, int bits, std::optional<MapKind> kind) {
    return encodePng(map, mapPngOptions(bits, kind));
}

Result<bool> encodeMapTo(const ImageRef& map, int bits, std::optional<MapKind> kind,
                         const ByteSink& sink, std::function<bool(int rows)> waitForRows) {
    PngOptions options = mapPngOptions(bits, kind);
    options.waitForRows = std::move(waitForRows);
    return encodePngTo(map, options, sink);
}

} // namespace veltrane
