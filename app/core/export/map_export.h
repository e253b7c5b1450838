#pragma once
// The parts of a map export that do not depend on where the file goes: the raster size, the PNG
// settings and, through the map table, the program, its slots and the proposed file name. The
// studio's export and the command-line tool both go through these, so their files agree.
#include "maps/height_plane.h"
#include "maps/map_table.h"
#include "platform/gl/render_service.h"
#include "platform/png/png_encoder.h"
#include "programs/surface_slot_fillers.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace veltrane {

// Renders the map at the full pixel size of `input` (each side clamped to 1..maxSide) with a
// fresh instance of `program`, the map's program. `input` is what the map reads: the height
// image, or for a map that reads one the height plane already picked (heightPlane); a height
// image given for a plane would have its packed bytes read as colour.
Result<ImageRef> renderMap(RenderService& gpu, const ProgramRef& program, MapId id,
                           const Settings& s, const ImageRef& input, RenderFormat format,
                           int maxSide);
// The same from the height image for a map that reads a plane: picks the settings' channel
// (heightInput) into a plane first.
Result<ImageRef> renderMapFromHeight(RenderService& gpu, const ProgramRef& program, MapId id,
                                     const Settings& s, const ImageRef& height, RenderFormat format,
                                     int maxSide);

// Whether maps made from `height` with these settings carry alpha: they keep it
// (Settings::keepsAlpha) and some pixel of the image is less than opaque. An opaque image's maps
// are written without alpha whatever the setting, byte for byte as they always were.
bool mapsCarryAlpha(const Settings& s, const ImageRef& height);
// Whether some pixel of the image is less than opaque.
bool hasTransparency(const ImageRef& image);
// Photo prep's grey result with the alpha of the image it was made from, so that the maps made
// from it can keep that alpha as they do the source's; the result itself when the source has no
// transparency (or the result is the source, or not 8-bit RGBA). Its grey is left as it is.
ImageRef withSourceAlpha(const ImageRef& prepared, const ImageRef& source);

// PNG of a rendered map at `bits` (8 or 16) per sample: an opaque normal map is written as RGB,
// the grey maps (height, occlusion, curvature, roughness) as grey, ORM as RGB; with `alpha`
// (mapsCarryAlpha) the normal map as RGBA and the height map as grey and alpha, the others by what
// they hold. Uses every core. The map's layout hint (MapRow::png) spares the encoder its scan of
// the pixels where the map's program is known to write opaque colour or opaque grey. Without a map
// the layout is the smallest that keeps every pixel.
Result<QByteArray> encodeMap(const ImageRef& map, int bits, std::optional<MapId> id = std::nullopt,
                             bool alpha = false);
// The encoder's settings for a map at `bits`: its layout and depth. The other file types take
// the samples of this layout too.
PngOptions mapPngOptions(int bits, std::optional<MapId> id, bool alpha = false);
// The same bytes handed to `sink` as they are made (see encodePngTo); `waitForRows` for a map
// still being drawn (see PngOptions).
Result<bool> encodeMapTo(const ImageRef& map, int bits, std::optional<MapId> id,
                         const ByteSink& sink, std::function<bool(int rows)> waitForRows = {},
                         bool alpha = false);

} // namespace veltrane
