#include "platform/files/file_history.h"

#include "platform/files/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace veltrane {
namespace {

// The settings file holds text: a path with bytes that are not UTF-8 is kept as a file URL,
// which keeps them all and which no absolute path can be mistaken for.
QString stored(const QString& path) {
    return hasForeignBytes(path) ? fileUrlOf(path) : path;
}
QString fromStored(const QString& entry) {
    return entry.startsWith(QStringLiteral("file:")) ? localPathOf(QUrl(entry)) : entry;
}

QString sameFileKey(const QString& path) {
    // Two spellings of one file ("a/../b.png", "b.png") are one entry.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QStringList sanitised(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        if (p.isEmpty() || !QDir::isAbsolutePath(p))
            continue;
        const QString key = sameFileKey(p);
        if (!out.contains(key))
            out << key;
        if (out.size() == kMaxRecentFiles)
            break;
    }
    return out;
}

class MemoryFileHistory final : public FileHistory {
public:
    QStringList recentFiles() const override { return recent_; }
    void setRecentFiles(const QStringList& paths) override { recent_ = sanitised(paths); }
    QString folder(FolderKind kind) const override { return folders_[int(kind)]; }
    void setFolder(FolderKind kind, const QString& folder) override {
        folders_[int(kind)] = folder;
    }

private:
    QStringList recent_;
    QString folders_[2];
};

const QString kRecentKey = QStringLiteral("files/recent");
const QString kFolderKeys[] = {QStringLiteral("files/openFolder"),
                               QStringLiteral("files/saveFolder")};

class SettingsFileHistory final : public FileHistory {
public:
    explicit SettingsFileHistory(std::unique_ptr<QSettings> settings)
        : settings_(settings ? std::move(settings) : std::make_unique<QSettings>()) {}

    QStringList recentFiles() const override {
        const QVariant value = settings_->value(kRecentKey);
        // A hand-edited or foreign file may hold anything here.
        if (!value.canConvert<QStringList>())
            return {};
        QStringList paths;
        for (const QString& entry : value.toStringList())
            paths << fromStored(entry);
        return sanitised(paths);
    }
    void setRecentFiles(const QStringList& paths) override {
        QStringList entries;
        for (const QString& path : sanitised(paths))
            entries << stored(path);
        settings_->setValue(kRecentKey, entries);
        settings_->sync();
    }
    QString folder(FolderKind kind) const override {
        const QString folder = fromStored(settings_->value(kFolderKeys[int(kind)]).toString());
        return QDir::isAbsolutePath(folder) ? folder : QString();
    }
    void setFolder(FolderKind kind, const QString& folder) override {
        settings_->setValue(kFolderKeys[int(kind)], stored(folder));
        settings_->sync();
    }
    QString unwritableStore() const override {
        return settings_->status() == QSettings::NoError ? QString() : settings_->fileName();
    }

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace

QStringList withRecentFile(const QStringList& recent, const QString& path) {
    return sanitised(QStringList{path} + recent);
}

QStringList existingFiles(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        if (isRegularFile(p))
            out << p;
    return out;
}

std::unique_ptr<FileHistory> makeMemoryFileHistory() {
    return std::make_unique<MemoryFileHistory>();
}

std::unique_ptr<FileHistory> makeSettingsFileHistory(std::unique_ptr<QSettings> settings) {
    return std::make_unique<SettingsFileHistory>(std::move(settings));
}

} // namespace veltrane
