#pragma once
// File names as the system spells them: bytes, not always valid UTF-8. A name from the command
// line is taken as it was given: its valid UTF-8 becomes text, and each byte that is not becomes
// one lone surrogate (U+DC80 to U+DCFF), which no valid name can contain. nativePath() turns such
// a string back into the very bytes, so a file named "bad\xff.png" still opens.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace veltrane {

QString pathFromNative(QByteArrayView bytes);
QByteArray nativePath(const QString& path);

// `path` with each byte that is not UTF-8 shown as U+FFFD: for names made from it and for text.
QString displayName(const QString& path);

// Whether something exists at `path`, following symbolic links; whether it is a regular file, a
// folder.
bool pathExists(const QString& path);
bool isRegularFile(const QString& path);
bool isFolder(const QString& path);

// Whether `path` holds bytes that are not UTF-8 (and so cannot pass through Qt's own file
// functions, which read and write names as UTF-8).
bool hasForeignBytes(const QString& path);

// The local path of a file URL with its bytes: "file:///a/bad%FF.png" is "/a/bad\xff.png" (as
// pathFromNative spells it), which QUrl::toLocalFile() would turn into U+FFFD. Empty for a URL
// that is not a local file's.
QString localPathOf(const QUrl& url);
// A file URL that keeps every byte of `path`; localPathOf() reads it back.
QString fileUrlOf(const QString& path);

// `path`, or its nearest folder that Qt's dialogs can show (one without foreign bytes).
QString nearestQtFolder(const QString& path);

} // namespace veltrane
