#pragma once
// The system's open and save dialogs behind an interface, so tests answer them with fakes.
#include "platform/images/image_codec.h" // kOpenImageExtensions
#include "platform/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

struct PickedFile {
    QString fileName; // base name with extension: "stone.png"
    QByteArray bytes;
    QString path; // absolute; empty when the bytes came from no file
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One image file (bmp, gif, jpeg, jpg, png), read in full, the dialog starting in `folder`
    // (empty: the platform's default). Nothing when the user cancels; an error when the chosen
    // file cannot be read.
    virtual QCoro::Task<Result<std::optional<PickedFile>>> openImage(const QString& folder) = 0;
    // A path to save a file at, ending in one of `extensions` (without the dot, in any case; the
    // first is the default: a name typed without one of them gets ".{first}", or the extension of
    // the type the user picked in the dialog); nothing when the user cancels.
    virtual QCoro::Task<Result<std::optional<QString>>>
    saveFile(const QString& title, const QString& suggestedName, const QStringList& extensions) = 0;
    // A folder to write several files into, the dialog starting in `folder` (empty: the
    // platform's default); nothing when the user cancels.
    virtual QCoro::Task<Result<std::optional<QString>>> chooseFolder(const QString& title,
                                                                     const QString& folder);
    // One question for all the files of `names` that exist already: replace them, keep them
    // and write the others, or write nothing.
    enum class Replacing { Replace, SkipExisting, Cancel };
    virtual QCoro::Task<Replacing> confirmReplacing(const QString& title, const QStringList& names);
};

} // namespace veltrane
