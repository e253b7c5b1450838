#include "qt_file_dialogs.h"

#include "export/map_formats.h"
#include "platform/files/file_reader.h"
#include "platform/files/native_path.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

namespace {

constexpr QLatin1StringView kAllTypes("All map types");

// One filter a type, the default's first, then all of them together: "PNG image (*.png);;...".
// Extensions that follow their type's first ("tiff" after "tif") share its filter.
QString saveFilter(const QStringList& extensions, const QStringList& names) {
    QStringList filters, all;
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        const QString pattern = QStringLiteral("*.") + extensions[i];
        all << pattern;
        const QString name = names.value(i, extensions[i].toUpper());
        if (i > 0 && name == names.value(i - 1, extensions[i - 1].toUpper()))
            filters.last().replace(QLatin1Char(')'), QLatin1Char(' ') + pattern + QLatin1Char(')'));
        else
            filters << QStringLiteral("%1 image (%2)").arg(name, pattern);
    }
    if (filters.size() > 1)
        filters << QStringLiteral("%1 (%2)").arg(kAllTypes, all.join(u' '));
    return filters.join(QStringLiteral(";;"));
}

// The name texts give each extension's type: "TIFF" for "tif" and "tiff".
QStringList typeNames(const QStringList& extensions) {
    QStringList names;
    for (const QString& ext : extensions) {
        const std::optional<MapFormat> format = mapFormatOfWord(ext);
        names << (format ? QLatin1String(mapFormatEntry(*format).name) : ext.toUpper());
    }
    return names;
}

// The first extension of a filter of one type ("TIFF image (*.tif *.tiff)": "tif"); `fallback`
// for the filter of every type.
QString suffixOfFilter(const QString& filter, const QString& fallback) {
    const qsizetype star = filter.indexOf(QLatin1String("(*."));
    if (filter.startsWith(kAllTypes) || star < 0)
        return fallback;
    qsizetype end = star + 3;
    while (end < filter.size() && filter[end] != u' ' && filter[end] != u')')
        ++end;
    return filter.mid(star + 3, end - star - 3);
}

bool endsWithOneOf(const QString& path, const QStringList& extensions) {
    for (const QString& ext : extensions)
        if (path.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
            return true;
    return false;
}

QString openFilter() {
    QStringList patterns;
    for (const char* ext : kOpenImageExtensions)
        patterns << QStringLiteral("*.") + QLatin1String(ext);
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(std::function<QWidget*()> parent)
        : parent_(std::move(parent)) {}

    QCoro::Task<Result<std::optional<PickedFile>>> openImage(const QString& folder) override {
        // Empty caption: the platform's default. A URL, not a file name: the platform's dialogs
        // answer file URLs, which keep the bytes of a name that is not UTF-8.
        const QString folderShown = nearestQtFolder(folder);
        const QString path = localPathOf(QFileDialog::getOpenFileUrl(
            parentWidget(), QString(),
            folderShown.isEmpty() ? QUrl() : QUrl::fromLocalFile(folderShown), openFilter()));
        if (path.isEmpty())
            co_return std::optional<PickedFile>();
        // A named future: g++ 12 may destroy temporaries of a co_await expression twice.
        QFuture<Result<QByteArray>> reading = QtConcurrent::run(readImageFile, path);
        Result<QByteArray> bytes = co_await reading;
        if (!bytes)
            co_return Error{bytes.error()};
        const QFileInfo info(path);
        co_return std::optional(
            PickedFile{displayName(info.fileName()), std::move(*bytes), info.absoluteFilePath()});
    }

    QCoro::Task<Result<std::optional<QString>>> saveFile(const QString& title,
                                                         const QString& suggestedName,
                                                         const QStringList& extensions) override {
        const QString extension = extensions.value(0, QStringLiteral("png"));
        const QString filter = saveFilter(extensions, typeNames(extensions));
        // A dialog of our own rather than the static helper: with its default suffix the dialog
        // checks "wall.png", not the "wall" that was typed, before asking to replace a file.
        QPointer<QFileDialog> dialog = new QFileDialog(parentWidget(), title, QString(), filter);
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(extension);
        // A type picked in the filter list is the one a name typed without an extension gets.
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                         [d = dialog.data(), extension](const QString& chosen) {
                             d->setDefaultSuffix(suffixOfFilter(chosen, extension));
                         });
        // A folder Qt cannot show gives way to the nearest one it can.
        const QFileInfo suggested(suggestedName);
        dialog->selectFile(hasForeignBytes(suggested.path())
                               ? QDir(nearestQtFolder(suggested.absolutePath()))
                                     .filePath(displayName(suggested.fileName()))
                               : suggestedName);
        const int result = dialog->exec();
        if (!dialog) // its window went while it was open
            co_return std::optional<QString>();
        const QList<QUrl> files = dialog->selectedUrls();
        const QString suffix = dialog->defaultSuffix(); // the type picked in the list, or the first
        delete dialog;
        QString path = files.isEmpty() ? QString() : localPathOf(files.first());
        if (result != QDialog::Accepted || path.isEmpty())
            co_return std::optional<QString>();
        // A platform dialog that ignores the default suffix returns the typed name as is, and a
        // name with an extension of no type offered ("wall.jpg") gets the chosen type's after it;
        // the file with the suffix was not part of the dialog's question, so it is asked here.
        if (!endsWithOneOf(path, extensions)) {
            path += QStringLiteral(".") + suffix;
            if (pathExists(path) && !confirmReplace(title, path))
                co_return std::optional<QString>();
        }
        co_return std::optional(path);
    }

    QCoro::Task<Result<std::optional<QString>>> chooseFolder(const QString& title,
                                                             const QString& folder) override {
        QPointer<QFileDialog> dialog =
            new QFileDialog(parentWidget(), title, nearestQtFolder(folder));
        dialog->setObjectName(QStringLiteral("FolderDialog"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        const int result = dialog->exec();
        if (!dialog)
            co_return std::optional<QString>();
        const QList<QUrl> folders = dialog->selectedUrls();
        delete dialog;
        const QString chosen = folders.isEmpty() ? QString() : localPathOf(folders.first());
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return std::optional<QString>();
        co_return std::optional(chosen);
    }

    QCoro::Task<Replacing> confirmReplacing(const QString& title,
                                            const QStringList& names) override {
        QStringList shown = names.mid(0, 8);
        if (names.size() > shown.size())
            shown << QStringLiteral("…");
        const bool one = names.size() == 1;
        const QString text =
            one ? QStringLiteral("One file already exists there:\n%1\n\nReplace it, or keep it "
                                 "and write only the others?")
                      .arg(shown.join(QLatin1Char('\n')))
                : QStringLiteral("%1 files already exist there:\n%2\n\nReplace them, or keep "
                                 "them and write only the others?")
                      .arg(names.size())
                      .arg(shown.join(QLatin1Char('\n')));
        QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, title, text,
                                                    QMessageBox::NoButton, parentWidget());
        box->setObjectName(QStringLiteral("ReplaceQuestion"));
        QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
        replace->setObjectName(QStringLiteral("Replace"));
        // The default keeps every file: Return never destroys one.
        QPushButton* skip = box->addButton(QStringLiteral("Skip existing"), QMessageBox::NoRole);
        skip->setObjectName(QStringLiteral("SkipExisting"));
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        box->setDefaultButton(skip);
        box->setEscapeButton(cancel);
        box->exec();
        if (!box) // its window went while it was open
            co_return Replacing::Cancel;
        const QAbstractButton* clicked = box->clickedButton();
        const Replacing answer = clicked == replace ? Replacing::Replace
                                 : clicked == skip  ? Replacing::SkipExisting
                                                    : Replacing::Cancel;
        delete box;
        co_return answer;
    }

private:
    bool confirmReplace(const QString& title, const QString& path) const {
        const auto answer =
            QMessageBox::warning(parentWidget(), title,
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(displayName(QFileInfo(path).fileName())),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes;
    }

    QWidget* parentWidget() const { return parent_ ? parent_() : QApplication::activeWindow(); }

    std::function<QWidget*()> parent_;
};

} // namespace

std::unique_ptr<FileDialogs> makeQtFileDialogs(std::function<QWidget*()> parent) {
    return std::make_unique<QtFileDialogs>(std::move(parent));
}

} // namespace veltrane
