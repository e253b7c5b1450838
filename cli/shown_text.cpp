#include "shown_text.h"

namespace veltrane::cli {
namespace {

// A lone surrogate U+DC80..U+DCFF stands for one byte of a name that is not UTF-8.
bool isRawByte(QStringView text, qsizetype i) {
    const char16_t u = text.at(i).unicode();
    const bool pairedLow = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
    return u >= 0xdc80 && u <= 0xdcff && !pairedLow;
}

// Controls (C0, DEL, C1), the line and paragraph separators and the marks that reorder text on
// screen: none of them may be printed as they are.
bool isUnprintable(char16_t u) {
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || u == 0x200e ||
           u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

bool needsEscape(QStringView text, qsizetype i) {
    return isRawByte(text, i) || isUnprintable(text.at(i).unicode());
}

QString escapeOf(QStringView text, qsizetype i) {
    const char16_t u = text.at(i).unicode();
    if (isRawByte(text, i))
        return QStringLiteral("\\x%1").arg(u - 0xdc00, 2, 16, QLatin1Char('0'));
    switch (u) {
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\r':
        return QStringLiteral("\\r");
    case 0x1b:
        return QStringLiteral("\\e");
    default:
        break;
    }
    // As the name's UTF-8 bytes, which bash reads back in any locale; its escape for a character
    // needs a UTF-8 one.
    QString bytes;
    for (const char byte : QString(QChar(u)).toUtf8())
        bytes += QStringLiteral("\\x%1").arg(int(uchar(byte)), 2, 16, QLatin1Char('0'));
    return bytes;
}

bool anyNeedsEscape(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (needsEscape(text, i))
            return true;
    return false;
}

} // namespace

QString shownName(const QString& path) {
    if (!anyNeedsEscape(path))
        return path;
    QString quoted = QStringLiteral("$'");
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (needsEscape(path, i))
            quoted += escapeOf(path, i);
        else if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            quoted += QLatin1Char('\\') + c;
        else
            quoted += c;
    }
    return quoted + QLatin1Char('\'');
}

QString printableLine(const QString& line) {
    if (!anyNeedsEscape(line))
        return line;
    QString shown;
    for (qsizetype i = 0; i < line.size(); ++i)
        shown += needsEscape(line, i) ? escapeOf(line, i) : QString(line.at(i));
    return shown;
}

} // namespace veltrane::cli
