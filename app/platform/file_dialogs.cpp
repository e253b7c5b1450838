#include "platform/file_dialogs.h"

#include "platform/file_reader.h"

#include <QApplication>
#include <QCoroFuture>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {

Result<QByteArray> readImageFile(const QString& path) {
    Result<QByteArray> bytes = readInputFile(path);
    if (!bytes)
        return Error{
            QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), bytes.error())};
    return bytes;
}

namespace {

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
        // Empty caption: the platform's default.
        const QString path =
            QFileDialog::getOpenFileName(parentWidget(), QString(), folder, openFilter());
        if (path.isEmpty())
            co_return std::optional<PickedFile>();
        // A named future: g++ 12 may destroy temporaries of a co_await expression twice.
        QFuture<Result<QByteArray>> reading = QtConcurrent::run(readImageFile, path);
        Result<QByteArray> bytes = co_await reading;
        if (!bytes)
            co_return Error{bytes.error()};
        const QFileInfo info(path);
        co_return std::optional(
            PickedFile{info.fileName(), std::move(*bytes), info.absoluteFilePath()});
    }

    QCoro::Task<Result<std::optional<QString>>> saveFile(const QString& title,
                                                         const QString& suggestedName,
                                                         const QString& extension) override {
        const QString filter =
            QStringLiteral("%1 image (*.%2)").arg(extension.toUpper(), extension);
        // A dialog of our own rather than the static helper: with its default suffix the dialog
        // checks "wall.png", not the "wall" that was typed, before asking to replace a file.
        QPointer<QFileDialog> dialog = new QFileDialog(parentWidget(), title, QString(), filter);
        dialog->setObjectName(QStringLiteral("SaveDialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(extension);
        dialog->selectFile(suggestedName);
        const int result = dialog->exec();
        if (!dialog) // its window went while it was open
            co_return std::optional<QString>();
        const QStringList files = dialog->selectedFiles();
        delete dialog;
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
            co_return std::optional<QString>();
        QString path = files.first();
        // A platform dialog that ignores the default suffix returns the typed name as is; the
        // file with the suffix was not part of its question, so it is asked here.
        const QString suffix = QStringLiteral(".") + extension;
        if (!path.endsWith(suffix, Qt::CaseInsensitive)) {
            path += suffix;
            if (QFileInfo::exists(path) && !confirmReplace(title, path))
                co_return std::optional<QString>();
        }
        co_return std::optional(path);
    }

    QCoro::Task<Result<std::optional<QString>>> chooseFolder(const QString& title,
                                                             const QString& folder) override {
        const QString chosen = QFileDialog::getExistingDirectory(parentWidget(), title, folder);
        if (chosen.isEmpty())
            co_return std::optional<QString>();
        co_return std::optional(chosen);
    }

    QCoro::Task<bool> askBeforeReplacing(const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parentWidget());
        QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        co_return box.clickedButton() == replace;
    }

private:
    bool confirmReplace(const QString& title, const QString& path) const {
        const auto answer =
            QMessageBox::warning(parentWidget(), title,
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(path).fileName()),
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
