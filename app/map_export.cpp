/*
 * Names, renders and encodes the normal and height maps for export. The map kind picks the file
 * name's suffix, the slot filler and the PNG colour type, so the program passed to renderMap()
 * must belong to the same kind.
 */
#include "map_export.h"

#include "uniforms.h"

namespace veltrane {

QString mapKindWord(MapKind kind) {
    return kind == MapKind::Normal ? QStringLiteral("normal") : QStringLiteral("height");
}

QString proposedMapFile(const std::optional<QString>& imageName, MapKind kind) {
    // An image named "my wall.jpg" gives "my_wall_normal.png" for the normal map.
    return QStringLiteral("%1_%2.png").arg(exportBaseName(imageName), mapKindWord(kind));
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
    // A fresh instance for each render keeps these slot values apart from those of the instances
    // used on screen.
    ShaderInstance instance(program);
    // The slots get the height image's full size; maxSide limits only the raster passed to
    // render().
    const QSizeF size(height->width(), height->height());
    applyMapUniforms(instance, kind, f, height, size);
    return gpu.render(instance, rasterSize(size, maxSide), format);
}

Result<QByteArray> encodeMap(const ImageRef& map, int bits, std::optional<MapKind> kind) {
    PngOptions options;
    // Without a kind the choice is left to Auto; testing that first keeps the empty optional from
    // being dereferenced.
    options.colour = !kind                      ? PngColour::Auto
                     : *kind == MapKind::Normal ? PngColour::Rgb
                                                : PngColour::Grey;
    options.bitDepth = bits;
    return encodePng(map, options);
}

} // namespace veltrane
