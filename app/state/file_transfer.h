#pragma once
// What a drop or a paste brings in: a local image file, encoded image bytes, an image, or nothing
// the studio opens, with the notice that says what happened to the rest. Plain decisions on the
// transferred data, shared by the drop and paste handlers.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace veltrane {

struct Transfer {
    enum class Kind { Nothing, File, Bytes, Image };
    Kind kind = Kind::Nothing;
    QString path;     // File: absolute path of the image file
    QByteArray bytes; // Bytes: an encoded image (a file's bytes from another program)
    QImage image;     // Image: pixels this process put on the clipboard or dragged
    // Shown besides or instead of the load: several files, no image among them, a remote address.
    QString notice;
    bool webAddress = false; // Nothing: what came was a web address, which is not fetched

    bool opens() const { return kind != Kind::Nothing; }
};

// True for a path whose extension is one the open dialog offers.
bool hasImageExtension(const QString& path);

// Files first: the first local image file among the URLs opens. Without files, the bytes of an
// encoded image (PNG, JPEG, GIF, BMP; never Qt's decoding of them), then an image of this
// process's own, then a text holding a path or a file URL of a local file.
Transfer planTransfer(const QMimeData& data);

// The URL list alone, as a drop of files gives it.
Transfer planFileTransfer(const QList<QUrl>& urls);

} // namespace veltrane
