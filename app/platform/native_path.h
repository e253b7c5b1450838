#pragma once
// File names as the system spells them: bytes, not always valid UTF-8. A name from the command
// line is taken as it was given: its valid UTF-8 becomes text, and each byte that is not becomes
// one lone surrogate (U+DC80 to U+DCFF), which no valid name can contain. nativePath() turns such
// a string back into the very bytes, so a file named "bad\xff.png" still opens.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace veltrane {

QString pathFromNative(QByteArrayView bytes);
QByteArray nativePath(const QString& path);

// `path` with each byte that is not UTF-8 shown as U+FFFD: for names made from it and for text.
QString displayName(const QString& path);

// Whether something exists at `path`, following symbolic links.
bool pathExists(const QString& path);

} // namespace veltrane
