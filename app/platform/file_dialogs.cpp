#include "platform/file_dialogs.h"

#include "platform/file_reader.h"

#include <QApplication>
#include <QCoroFuture>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {
namespace {

Result<QByteArray> readWholeFile(const QString& path) {
    Result<QByteArray> bytes = readInputFile(path);
    if (!bytes)
        return Error{
            QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), bytes.error())};
    return bytes;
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

    QCoro::Task<Result<std::optional<PickedFile>>> openImage() override {
        // Empty caption and folder: the platform's defaults.
        const QString path =
            QFileDialog::getOpenFileName(parentWidget(), QString(), QString(), openFilter());
        if (path.isEmpty())
            co_return std::optional<PickedFile>();
        // A named future: g++ 12 may destroy temporaries of a co_await expression twice.
        QFuture<Result<QByteArray>> reading = QtConcurrent::run(readWholeFile, path);
        Result<QByteArray> bytes = co_await reading;
        if (!bytes)
            co_return Error{bytes.error()};
        co_return std::optional(PickedFile{QFileInfo(path).fileName(), std::move(*bytes)});
    }

    QCoro::Task<Result<std::optional<QString>>> saveFile(const QString& title,
                                                         const QString& suggestedName,
                                                         const QString& extension) override {
        const QString filter =
            QStringLiteral("%1 image (*.%2)").arg(extension.toUpper(), extension);
        QString path = QFileDialog::getSaveFileName(parentWidget(), title, suggestedName, filter);
        if (path.isEmpty())
            co_return std::optional<QString>();
        // Some platforms' dialogs return the typed name as is.
        const QString suffix = QStringLiteral(".") + extension;
        if (!path.endsWith(suffix, Qt::CaseInsensitive))
            path += suffix;
        co_return std::optional(path);
    }

private:
    QWidget* parentWidget() const { return parent_ ? parent_() : QApplication::activeWindow(); }

    std::function<QWidget*()> parent_;
};

} // namespace

std::unique_ptr<FileDialogs> makeQtFileDialogs(std::function<QWidget*()> parent) {
    return std::make_unique<QtFileDialogs>(std::move(parent));
}

} // namespace veltrane
