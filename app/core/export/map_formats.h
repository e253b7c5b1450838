#pragma once
// The file types a map is written in: PNG (the default), TGA, TIFF and OpenEXR. The command
// line's --format, the names it makes and the studio's save dialog all read this list, and every
// type takes the samples the map's PNG would hold, so the files agree pixel for pixel.
#include "export/map_export.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace veltrane {

enum class MapFormat { Png, Tga, Tiff, Exr };

struct MapFormatEntry {
    MapFormat format;
    const char* word;      // --format's word, lower case: "tiff"
    const char* name;      // in texts: "TIFF"
    const char* extension; // of the names made: "tif"
    const char* other;     // a second extension read as the same type, or null
};

inline constexpr std::array<MapFormatEntry, 4> kMapFormats{{
    {MapFormat::Png, "png", "PNG", "png", nullptr},
    {MapFormat::Tga, "tga", "TGA", "tga", nullptr},
    {MapFormat::Tiff, "tiff", "TIFF", "tif", "tiff"},
    {MapFormat::Exr, "exr", "OpenEXR", "exr", nullptr},
}};

const MapFormatEntry& mapFormatEntry(MapFormat format);
// The type of a --format word, in any case ("tif" too).
std::optional<MapFormat> mapFormatOfWord(const QString& word);
// The type a file name's extension names, in any case; nothing for any other name.
std::optional<MapFormat> mapFormatOfPath(const QString& path);
// "png, tga, tiff or exr"
QString mapFormatWords();
// Every extension of every type, the default's first: for a save dialog.
QStringList mapFormatExtensions();
// `file` with its ".png" (or whatever extension it has of the list) replaced by the format's.
QString withMapFormat(const QString& file, MapFormat format);

// Why `format` cannot hold a map at `bits`, or nothing: TGA keeps 8 bits a channel only.
std::optional<QString> mapFormatRefusal(MapFormat format, int bits);

// The map's file in `format` at `bits` (8 or 16), with the samples its PNG holds (see encodeMap).
// OpenEXR holds 8-bit maps as half floats (exact) and 16-bit ones as full floats, as half would
// merge up to 16 neighbouring 16-bit steps. PNG is encodeMap's bytes. Safe on any thread.
// `alpha` as encodeMap's: the map carries the source's alpha.
Result<QByteArray> encodeMapAs(MapFormat format, const ImageRef& map, int bits,
                               std::optional<MapId> id = std::nullopt, bool alpha = false);
// The same handed to `sink`; PNG as encodeMapTo, the others once the whole map is drawn
// (`waitForRows` for its last row) and encoded.
Result<bool> encodeMapAsTo(MapFormat format, const ImageRef& map, int bits, std::optional<MapId> id,
                           const ByteSink& sink, std::function<bool(int rows)> waitForRows = {},
                           bool alpha = false);

} // namespace veltrane
