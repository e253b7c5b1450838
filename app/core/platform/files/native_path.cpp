#include "platform/files/native_path.h"

#include <sys/stat.h>

namespace veltrane {
namespace {

// The length of the valid UTF-8 sequence at `s` (at most `n` bytes), or 0 when it is not one:
// no overlong forms, no surrogates, nothing past U+10FFFF.
int validSequence(const unsigned char* s, qsizetype n, char32_t& out) {
    const unsigned char b = s[0];
    int length;
    char32_t min;
    if (b < 0x80) {
        out = b;
        return 1;
    } else if (b >= 0xc2 && b <= 0xdf) {
        length = 2, min = 0x80, out = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3, min = 0x800, out = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4, min = 0x10000, out = b & 0x07;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xc0) != 0x80)
            return 0;
        out = (out << 6) | (s[i] & 0x3f);
    }
    if (out < min || out > 0x10ffff || (out >= 0xd800 && out <= 0xdfff))
        return 0;
    return length;
}

} // namespace

QString pathFromNative(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c;
        const int length = validSequence(s + i, n - i, c);
        if (length == 0) {
            text += QChar(char16_t(0xdc00 + s[i]));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
        i += length;
    }
    return text;
}

QByteArray nativePath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += QStringView(path).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(path.at(i - 1).unicode());
        if (u >= 0xdc80 && u <= 0xdcff && !pairedLow) {
            flush(i);
            bytes += char(u - 0xdc00);
            runStart = i + 1;
        }
    }
    flush(path.size());
    return bytes;
}

QString displayName(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t u = shown.at(i).unicode();
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(shown.at(i - 1).unicode());
        if (u >= 0xdc80 && u <= 0xdcff && !pairedLow)
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

bool pathExists(const QString& path) {
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasForeignBytes(const QString& path) {
    return displayName(path) != path;
}

QString localPathOf(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
#ifdef Q_OS_WIN
    return url.toLocalFile(); // names there are UTF-16 and always text
#endif
    // A host other than this one is a network share, which has no bytes of its own here.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    return pathFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString fileUrlOf(const QString& path) {
    return QStringLiteral("file://") + QString::fromLatin1(nativePath(path).toPercentEncoding("/"));
}

QString nearestQtFolder(const QString& path) {
    QString folder = path;
    while (hasForeignBytes(folder)) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash < 0)
            return {};
        folder.truncate(slash == 0 ? 1 : slash);
    }
    return folder;
}

} // namespace veltrane
