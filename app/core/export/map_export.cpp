#include "export/map_export.h"

#include "programs/slot_fillers.h"

namespace veltrane {

Result<ImageRef> renderMap(RenderService& gpu, const ProgramRef& program, MapId id,
                           const Settings& s, const ImageRef& input, RenderFormat format,
                           int maxSide) {
    if (!program)
        return Error{QStringLiteral("the %1 program is not loaded").arg(mapWord(id))};
    if (!input)
        return Error{QStringLiteral("there is no height image")};
    ShaderInstance instance(program);
    const QSizeF size(input->width(), input->height());
    applyMapUniforms(instance, id, s, input, size);
    return gpu.render(instance, rasterSize(size, maxSide), format);
}

Result<ImageRef> renderMapFromHeight(RenderService& gpu, const ProgramRef& program, MapId id,
                                     const Settings& s, const ImageRef& height, RenderFormat format,
                                     int maxSide) {
    if (!mapRow(id).readsPlane)
        return renderMap(gpu, program, id, s, height, format, maxSide);
    const ImageRef plane = heightPlane(height, heightInput(s).channel);
    if (height && !plane)
        return Error{QStringLiteral("out of memory for the height plane")};
    return renderMap(gpu, program, id, s, plane, format, maxSide);
}

PngOptions mapPngOptions(int bits, std::optional<MapId> id) {
    PngOptions options;
    options.colour = id ? mapRow(*id).png : PngColour::Auto;
    options.bitDepth = bits;
    return options;
}

Result<QByteArray> encodeMap(const ImageRef& map, int bits, std::optional<MapId> id) {
    return encodePng(map, mapPngOptions(bits, id));
}

Result<bool> encodeMapTo(const ImageRef& map, int bits, std::optional<MapId> id,
                         const ByteSink& sink, std::function<bool(int rows)> waitForRows) {
    PngOptions options = mapPngOptions(bits, id);
    options.waitForRows = std::move(waitForRows);
    return encodePngTo(map, options, sink);
}

} // namespace veltrane
