#pragma once
// Where the user's files came from and went: the recently opened files and the folders the open
// and save dialogs last used. One small interface, kept in memory or in the platform's settings
// store, so the studio's logic never knows which.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace veltrane {

// Open: the open dialog's. Save: the exports', one file's save dialog and Export all's folder
// dialog alike.
enum class FolderKind { Open, Save };

class FileHistory {
public:
    virtual ~FileHistory() = default;
    // Newest first, at most kMaxRecentFiles, absolute paths.
    virtual QStringList recentFiles() const = 0;
    virtual void setRecentFiles(const QStringList& paths) = 0;
    // Empty when no dialog of that kind has been used yet.
    virtual QString folder(FolderKind kind) const = 0;
    virtual void setFolder(FolderKind kind, const QString& folder) = 0;
    // The store that a write could not reach (its file name), or empty while every write went
    // through. Kept in memory, the values still serve this run.
    virtual QString unwritableStore() const { return {}; }
};

inline constexpr int kMaxRecentFiles = 8;

// `path` first, any earlier entry for the same file dropped, at most kMaxRecentFiles entries.
QStringList withRecentFile(const QStringList& recent, const QString& path);

// The entries that still name an existing file, in order.
QStringList existingFiles(const QStringList& paths);

// Forgotten when the process ends.
std::unique_ptr<FileHistory> makeMemoryFileHistory();

// Kept in `settings` (the platform's usual place when null), read defensively: entries of the
// wrong type, empty or relative paths are ignored.
std::unique_ptr<FileHistory> makeSettingsFileHistory(std::unique_ptr<QSettings> settings = {});

} // namespace veltrane
