#include "file_transfer.h"

#include "file_dialogs.h"
#include "platform/files/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <algorithm>

namespace veltrane {
namespace {

const QString kImageKinds = imageFormatList();

Transfer nothing(const QString& notice) {
    Transfer t;
    t.notice = notice;
    return t;
}

Transfer webAddress() {
    Transfer t =
        nothing(QStringLiteral("Veltrane opens files on this computer only, not web addresses."));
    t.webAddress = true;
    return t;
}

// A path or a file URL on one line of text: the first line that is not blank, quotes and spaces
// around it removed, "~/" meaning the home folder. Empty when the text is neither.
QString pathInText(const QString& text, bool* remote) {
    *remote = false;
    QString line;
    for (const QString& l : text.split(u'\n')) {
        line = l.trimmed();
        if (!line.isEmpty())
            break;
    }
    if (line.size() >= 2 && (line.front() == u'"' || line.front() == u'\'') &&
        line.back() == line.front())
        line = line.mid(1, line.size() - 2);
    if (line.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        return localPathOf(QUrl(line));
    }
    if (line.contains(QStringLiteral("://"))) {
        *remote = true;
        return {};
    }
    if (line.startsWith(QStringLiteral("~/")))
        line = QDir::homePath() + line.mid(1);
    return QDir::isAbsolutePath(line) ? QDir::cleanPath(line) : QString();
}

} // namespace

bool hasImageExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* ext : kOpenImageExtensions)
        if (suffix == QLatin1String(ext))
            return true;
    return false;
}

Transfer planFileTransfer(const QList<QUrl>& urls) {
    QStringList images;
    QString firstOther;
    int remote = 0;
    for (const QUrl& url : urls) {
        // The URL's own bytes: a name that is not UTF-8 still names its file.
        const QString path = localPathOf(url);
        const QFileInfo info(path);
        if (!path.isEmpty() && hasImageExtension(path) && !isFolder(path))
            images << info.absoluteFilePath();
        else if (firstOther.isEmpty())
            firstOther = path.isEmpty() ? url.toDisplayString() : displayName(info.fileName());
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            ++remote;
    }
    // An image dragged from a web browser: its address, and nothing on this computer.
    if (images.isEmpty() && remote == urls.size())
        return webAddress();
    if (images.isEmpty()) {
        if (urls.size() == 1)
            return nothing(QStringLiteral("%1 is not an image Veltrane opens (%2).")
                               .arg(firstOther, kImageKinds));
        return nothing(QStringLiteral("None of the %1 files is an image Veltrane opens (%2).")
                           .arg(urls.size())
                           .arg(kImageKinds));
    }
    Transfer t;
    t.kind = Transfer::Kind::File;
    t.path = images.front();
    if (urls.size() > 1)
        t.notice = QStringLiteral("%1 files at once: opening the first image, %2.")
                       .arg(urls.size())
                       .arg(displayName(QFileInfo(t.path).fileName()));
    return t;
}

Transfer planTransfer(const QMimeData& data) {
    if (data.hasUrls() && !data.urls().isEmpty())
        return planFileTransfer(data.urls());
    // An image another program offers comes as the bytes of its file, which go through the
    // decoder and its memory budget like a file's; PNG first, which keeps 16 bits. Qt's own
    // conversion of them (QMimeData::imageData) decodes at full size with no budget: a 35-byte
    // GIF would take gigabytes.
    const QStringList offered = data.formats();
    for (const char* type : kEncodedImageTypes) {
        const QString mime = QLatin1String(type);
        if (!offered.contains(mime))
            continue;
        Transfer t;
        t.bytes = data.data(mime);
        if (!t.bytes.isEmpty()) {
            t.kind = Transfer::Kind::Bytes;
            return t;
        }
    }
    const auto otherImage = std::find_if(offered.begin(), offered.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("image/"));
    });
    if (otherImage != offered.end())
        return nothing(QStringLiteral("The image is in a format Veltrane does not open (%1); it "
                                      "opens %2 images.")
                           .arg(*otherImage, kImageKinds));
    const QString qtImage = QStringLiteral("application/x-qt-image");
    if (offered.contains(qtImage)) {
        Transfer t;
        // Where a platform offers the image only so, its bytes; they are decoded as a file is.
        t.bytes = data.data(qtImage);
        if (!t.bytes.isEmpty()) {
            t.kind = Transfer::Kind::Bytes;
            return t;
        }
        // Otherwise it is a picture this process put there, already in memory: nothing to decode.
        t.image = qvariant_cast<QImage>(data.imageData());
        if (!t.image.isNull()) {
            t.kind = Transfer::Kind::Image;
            return t;
        }
    }
    if (data.hasText()) {
        bool remote = false;
        const QString path = pathInText(data.text(), &remote);
        if (remote)
            return webAddress();
        if (!path.isEmpty())
            return planFileTransfer({QUrl::fromLocalFile(path)});
    }
    return nothing(QStringLiteral("Nothing to open: copy or drop an image or an image file."));
}

} // namespace veltrane
