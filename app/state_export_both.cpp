// Both maps in one go: the normal and height maps of the current settings, written under their
// proposed names into one folder.
#include "main_screen_state.h"
#include "map_export.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {
namespace {

// Two names become "a and b"; a single name comes back alone, and value(0) turns an empty list
// into an empty string instead of reading past the end.
QString andList(const QStringList& names) {
    return names.size() == 2 ? names[0] + QStringLiteral(" and ") + names[1] : names.value(0);
}

} // namespace

// Asks for the folder, then about replacing, then encodes and writes. The busy state is first
// raised inside encodeMap, so the returns before that leave it alone, while each later exit with
// the screen still present has to clear it.
QCoro::Task<> MainScreenState::exportBoth() {
    if (!f_.heightImage) {
        showMessage(QStringLiteral("Load an image first."));
        co_return;
    }
    if (!platform_.dialogs) {
        showMessage(QStringLiteral("Export failed: no file dialog is available"));
        co_return;
    }
    QPointer<MainScreenState> self(this);
    // The order matters: self is tested first, because present_ is a member and may not be read
    // once the state is destroyed.
    const auto gone = [&] { return !self || !present_; };

    // The folder first: nothing is rendered for an export the user calls off.
    QCoro::Task<Result<std::optional<QString>>> asking = platform_.dialogs->chooseFolder(
        QStringLiteral("Export the normal and height maps to"), lastFolder(FolderKind::Save));
    Result<std::optional<QString>> chosen = co_await asking;
    if (gone())
        co_return;
    if (!chosen) {
        showMessage(QStringLiteral("Export failed: %1").arg(chosen.error()));
        co_return;
    }
    if (!*chosen)
        co_return; // cancelled
    const QDir folder(**chosen);
    rememberFolderOf(FolderKind::Save, folder.absolutePath());

    // Normal first, then height: the loops below pair names[i] with encoded[i] by this order.
    // Fixed before the renders, so the files checked for here are the same ones written later.
    const QStringList names = {proposedMapFile(f_.imageName, MapKind::Normal),
                               proposedMapFile(f_.imageName, MapKind::Height)};
    QStringList existing;
    for (const QString& name : names)
        if (QFileInfo::exists(folder.filePath(name)))
            existing << name;
    if (!existing.isEmpty()) {
        const QString text =
            QStringLiteral("%1 already %2 %3. Replace %4?")
                .arg(folder.dirName().isEmpty() ? folder.absolutePath() : folder.dirName(),
                     existing.size() == 1 ? QStringLiteral("has") : QStringLiteral("has both"),
                     andList(existing),
                     existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        QCoro::Task<bool> confirming =
            platform_.dialogs->askBeforeReplacing(QStringLiteral("Replace files?"), text);
        const bool replace = co_await confirming;
        if (gone() || !replace)
            co_return;
    }

    // Both are rendered before either is written, so a failure leaves no half-made pair.
    QByteArray encoded[2];
    for (int i = 0; i < 2; ++i) {
        QCoro::Task<std::optional<Result<QByteArray>>> making = encodeMap(/*normal=*/i == 0);
        std::optional<Result<QByteArray>> made = co_await making;
        // An empty optional is encodeMap's sign that the screen ended, unlike an error, which is
        // shown.
        if (!made || gone())
            co_return;
        if (!*made) {
            showMessage(QStringLiteral("Export failed: %1").arg(made->error()));
            setState([](StudioFields& f) { f.busy = false; });
            co_return;
        }
        encoded[i] = std::move(**made);
    }
    // busy is still on from encodeMap, which leaves it set on success too; just the text changes.
    setState([](StudioFields& f) { f.busyMessage = QStringLiteral("Saving…"); });
    for (int i = 0; i < 2; ++i) {
        const QString path = folder.filePath(names[i]);
        QFuture<Result<bool>> writing = QtConcurrent::run(
            [path, bytes = std::move(encoded[i])] { return writeFileAtomically(path, bytes); });
        Result<bool> written = co_await writing;
        // The write has already finished by now, so its file stays; only the notice is dropped.
        if (gone())
            co_return;
        if (!written) {
            showMessage(saveFailedMessage(path, written.error()));
            setState([](StudioFields& f) { f.busy = false; });
            co_return;
        }
    }
    showMessage(QStringLiteral("Saved %1").arg(andList(names)));
    setState([](StudioFields& f) { f.busy = false; });
}

} // namespace veltrane
