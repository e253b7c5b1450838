#pragma once
// The parts of a map export that do not depend on where the file goes: which program draws the
// map, how its slots are filled, the raster size, the PNG settings and the proposed file name.
// The studio's export and the command-line tool both go through these, so their files agree.
#include "maps/height_plane.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/png/png_encoder.h"
#include "programs/surface_slot_fillers.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <optional>

namespace veltrane {

enum class MapKind { Normal, Height };

// "normal" or "height": the word in busy texts and file names.
QString mapKindWord(MapKind kind);

// The base of a proposed export file name: the image's name without its extension, every run of
// characters other than letters, digits, '_' and '-' made one '_'; "texture" when nothing is left.
QString exportBaseName(const std::optional<QString>& imageName);

// {base}_{kind}.png, {base} from exportBaseName.
QString proposedMapFile(const std::optional<QString>& imageName, MapKind kind);

// Fills the instance of the kind's program from the settings, as the live views do.
void applyMapUniforms(ShaderInstance& shader, MapKind kind, const Settings& s, ImageRef image,
                      QSizeF size);

// Renders the map of `height` at its full pixel size (each side clamped to 1..maxSide) with a
// fresh instance of `program`.
Result<ImageRef> renderMap(RenderService& gpu, const ProgramRef& program, MapKind kind,
                           const Settings& s, const ImageRef& height, RenderFormat format,
                           int maxSide);

// "ao", "curvature", "roughness" or "orm": the word in file names.
QString surfaceMapWord(SurfaceMap map);
// "ambient occlusion", "curvature", "roughness" or "ORM": the map in texts a user reads.
QString surfaceMapTitle(SurfaceMap map);
// The asset key of the map's program, such as "shaders/ao_map.frag".
QString surfaceProgramKey(SurfaceMap map);
// {base}_{word}.png, {base} from exportBaseName.
QString proposedSurfaceMapFile(const std::optional<QString>& imageName, SurfaceMap map);

// Fills the instance of the map's program; `plane` is heightPlane of the height image.
void applySurfaceMapUniforms(ShaderInstance& shader, SurfaceMap map,
                             const SurfaceMapSettings& options, bool seamless, ImageRef plane,
                             QSizeF size);

// Renders the map of `height` at its full pixel size (each side clamped to 1..maxSide) with a
// fresh instance of `program`, the program of surfaceProgramKey(map). Picks the channel into a
// height plane first.
Result<ImageRef> renderSurfaceMap(RenderService& gpu, const ProgramRef& program, SurfaceMap map,
                                  const SurfaceMapSettings& options, HeightInput in,
                                  const ImageRef& height, RenderFormat format, int maxSide);
// The same from a plane already picked (heightPlane), for several maps of one image. A plane
// given to renderSurfaceMap would be picked again, its packed bytes read as colour.
Result<ImageRef> renderSurfaceMapOfPlane(RenderService& gpu, const ProgramRef& program,
                                         SurfaceMap map, const SurfaceMapSettings& options,
                                         bool seamless, const ImageRef& plane, RenderFormat format,
                                         int maxSide);

// PNG of a rendered map at `bits` (8 or 16) per sample: an opaque normal map is written as RGB,
// the grey maps (height, occlusion, curvature, roughness) as grey, ORM as RGB. Uses every core.
// Knowing the kind of a normal or height map spares the encoder its scan of the pixels: the
// normal program writes opaque colour, the height program opaque grey. Without it the layout is
// the smallest that keeps every pixel.
Result<QByteArray> encodeMap(const ImageRef& map, int bits,
                             std::optional<MapKind> kind = std::nullopt);
// The same bytes handed to `sink` as they are made (see encodePngTo); `waitForRows` for a map
// still being drawn (see PngOptions).
Result<bool> encodeMapTo(const ImageRef& map, int bits, std::optional<MapKind> kind,
                         const ByteSink& sink, std::function<bool(int rows)> waitForRows = {});

} // namespace veltrane
