#include "export/map_formats.h"

#include "platform/images/exr_encoder.h"
#include "platform/images/map_samples.h"
#include "platform/images/tga_encoder.h"
#include "platform/images/tiff_encoder.h"

#include <QFileInfo>

namespace veltrane {

const MapFormatEntry& mapFormatEntry(MapFormat format) {
    return kMapFormats[std::size_t(format)];
}

std::optional<MapFormat> mapFormatOfWord(const QString& word) {
    const QString w = word.trimmed().toLower();
    for (const MapFormatEntry& e : kMapFormats)
        if (w == QLatin1String(e.word) || w == QLatin1String(e.extension) ||
            (e.other && w == QLatin1String(e.other)))
            return e.format;
    return std::nullopt;
}

std::optional<MapFormat> mapFormatOfPath(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return std::nullopt;
    const QString ext = name.mid(dot + 1).toLower();
    for (const MapFormatEntry& e : kMapFormats)
        if (ext == QLatin1String(e.extension) || (e.other && ext == QLatin1String(e.other)))
            return e.format;
    return std::nullopt;
}

QString mapFormatWords() {
    QStringList words;
    for (const MapFormatEntry& e : kMapFormats)
        words << QLatin1String(e.word);
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QStringList mapFormatExtensions() {
    QStringList out;
    for (const MapFormatEntry& e : kMapFormats) {
        out << QLatin1String(e.extension);
        if (e.other)
            out << QLatin1String(e.other);
    }
    return out;
}

QString withMapFormat(const QString& file, MapFormat format) {
    QString base = file;
    if (mapFormatOfPath(file))
        base.truncate(file.lastIndexOf(QLatin1Char('.')));
    return base + QLatin1Char('.') + QLatin1String(mapFormatEntry(format).extension);
}

std::optional<QString> mapFormatRefusal(MapFormat format, int bits) {
    if (format == MapFormat::Tga && bits != 8)
        return QStringLiteral("TGA holds 8 bits a channel; write it at 8 bits, or choose PNG, TIFF "
                              "or OpenEXR for 16");
    return std::nullopt;
}

Result<QByteArray> encodeMapAs(MapFormat format, const ImageRef& map, int bits,
                               std::optional<MapId> id, bool alpha) {
    if (format == MapFormat::Png)
        return encodeMap(map, bits, id, alpha);
    if (const std::optional<QString> refused = mapFormatRefusal(format, bits))
        return Error{*refused};
    const Result<MapSamples> samples = mapSamples(map, mapPngOptions(bits, id, alpha).colour, bits);
    if (!samples)
        return Error{samples.error()};
    switch (format) {
    case MapFormat::Tga:
        return encodeTga(*samples);
    case MapFormat::Tiff:
        return encodeTiff(*samples);
    default:
        return encodeExr(*samples, bits == 8 ? ExrSample::Half : ExrSample::Float);
    }
}

Result<bool> encodeMapAsTo(MapFormat format, const ImageRef& map, int bits, std::optional<MapId> id,
                           const ByteSink& sink, std::function<bool(int rows)> waitForRows,
                           bool alpha) {
    if (format == MapFormat::Png)
        return encodeMapTo(map, bits, id, sink, std::move(waitForRows), alpha);
    if (map && waitForRows && !waitForRows(map->height()))
        return Error{QStringLiteral("the map was not drawn")};
    Result<QByteArray> bytes = encodeMapAs(format, map, bits, id, alpha);
    if (!bytes)
        return Error{bytes.error()};
    if (!sink(bytes->constData(), std::size_t(bytes->size())))
        return Error{QStringLiteral("the file could not take the bytes")};
    return true;
}

} // namespace veltrane
