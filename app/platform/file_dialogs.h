#pragma once
// The system's open and save dialogs behind an interface, so tests answer them with fakes.
#include "platform/image_codec.h" // kOpenImageExtensions
#include "platform/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace veltrane {

struct PickedFile {
    QString fileName; // base name with extension: "stone.png"
    QByteArray bytes;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One image file (bmp, gif, jpeg, jpg, png), read in full. Nothing when the user cancels; an
    // error when the chosen file cannot be read.
    virtual QCoro::Task<Result<std::optional<PickedFile>>> openImage() = 0;
    // A path to save a PNG at, ending in ".png"; nothing when the user cancels. `extension` is
    // without the dot ("png").
    virtual QCoro::Task<Result<std::optional<QString>>>
    saveFile(const QString& title, const QString& suggestedName, const QString& extension) = 0;
};

// Qt's dialogs (native where the platform has them). `parent` is asked for the dialogs' parent
// window each time one opens, since the window is made after the services; it may return null.
std::unique_ptr<FileDialogs> makeQtFileDialogs(std::function<QWidget*()> parent = {});

} // namespace veltrane
