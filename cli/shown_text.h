#pragma once
// Names and lines as veltrane-cli prints them: a file name may hold any byte but '/' and NUL, and
// a newline or an escape sequence in it must neither break a line apart nor reach the terminal.
#include <QString>

namespace veltrane::cli {

// `path` as it is when every character of it prints plainly; otherwise quoted the way bash reads
// it back, $'...' with C escapes ($'new\nline.png'; $'bad\xff.png' for a byte that is not UTF-8,
// the UTF-8 bytes of other characters that do not print likewise), so that a user can paste it
// into a shell.
QString shownName(const QString& path);

// `line` with every character that would not print plainly (controls, line separators, bytes
// that are not UTF-8) written as an escape: the last guard before stderr.
QString printableLine(const QString& line);

// "-" as the output: the PNG goes to standard output.
inline bool isStandardOutput(const QString& path) {
    return path == QLatin1String("-");
}

} // namespace veltrane::cli
